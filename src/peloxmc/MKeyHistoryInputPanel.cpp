// The keypad inputs that ask for one text, with the earlier entries kept in a history file.
#include "peloxmc/MKeyHistoryInputPanel.h"

#include "mawt/Event.h"
#include "mbase/Exception.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mwt/TextField.h"
#include "peloxmc/HistoryFile.h"
#include "peloxmc/MKeyPanel.h"

namespace {

// Runs a one-line text input whose earlier entries persist in a file in the user folder. Each
// activate reloads the entries, empties the field and sets position to history.size(), which
// stands for the text being typed; lower values index stored entries, oldest first. historyStep
// moves between the two and keeps the typed text in savedText. The soft keys end in the subclass's
// close, and rememberText appends the field's text and saves the file.
constexpr int LOG_ERROR = 4;

String userFile(const MCHAR* name)
{
    String path;
    System::getUserDirectory(path);
    return path + name;
}

} // namespace

MKeyHistoryInputPanel::MKeyHistoryInputPanel()
{
    cacheable = true;
    flags |= FOCUSABLE;
}

// The history owns its strings, so they are deleted with the elements.
MKeyHistoryInputPanel::~MKeyHistoryInputPanel() { history.removeAllElements(true); }

void MKeyHistoryInputPanel::findInputChildren()
{
    textField = dynamic_cast<TextField*>(findCreatedChild(String(u"INP_CITY"), true));
    if (textField)
        textField->listener = this;
    indicator = findCreatedChild(String(u"SHISTORYI"), true);
    // Soft keys are taken from the panel holding the input; without one they stay null and
    // updateOkKey leaves them alone.
    if (MKeyPanel* panel = MKeyPanel::holding(this)) {
        leftKey = panel->getLeftSoftKey();
        rightKey = panel->getRightSoftKey();
    }
}

void MKeyHistoryInputPanel::logError(const String& text, const Exception* error) const
{
    Log* log = Log::getLog();
    log->log(text, LOG_ERROR);
    if (error)
        log->log(error->getMessage(), LOG_ERROR);
}

void MKeyHistoryInputPanel::activate()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeyTextsOf(this);
    // A failure comes back through this pointer and belongs to the caller, which logs and deletes
    // it. The input opens all the same.
    Exception* error = nullptr;
    loadHistory(error);
    if (error) {
        logError(String(u"error loading ") + historyName() + u":", error);
        delete error;
    }
    savedText = String();
    if (textField)
        textField->setText(String());
    updateOkKey();
    // Must follow the loading, since the size may have changed.
    position = history.size();
    if (textField)
        textField->requestFocus();
    updateHistoryIndicator();
}

void MKeyHistoryInputPanel::setText(const String& text)
{
    if (textField)
        textField->setText(text);
}

void MKeyHistoryInputPanel::updateOkKey()
{
    TextField* field = testedField();
    if (leftKey)
        leftKey->setDisabled(!field || field->getText().length() < 2);
    repaint();
}

void MKeyHistoryInputPanel::historyStep(bool down)
{
    const int size = history.size();
    if (size == 0 || position < 0 || position > size)
        return;
    // Saved only when leaving the typed text; saving at other positions would replace it with a
    // recalled entry.
    if (position == size && textField)
        savedText = textField->getText();
    position += down ? -1 : 1;
    // Clamped to 0..size. With three entries, down from 3 shows entry 2, the newest; down at 0
    // stays on the oldest; up from 2 returns to 3 and restores savedText.
    position = position < 0 ? 0 : (position > size ? size : position);
    setText(position == size ? savedText : *static_cast<const String*>(history.elementAt(position)));
    repaint();
    updateHistoryIndicator();
}

void MKeyHistoryInputPanel::updateHistoryIndicator()
{
    if (!indicator)
        return;
    const int size = history.size();
    // Both bits are cleared first. With three entries, position 3 sets only OLDER_BEHIND, position
    // 0 only NEWER_AHEAD, and 1 or 2 both.
    indicator->flags &= ~(NEWER_AHEAD | OLDER_BEHIND);
    if (position >= 0 && position < size)
        indicator->flags |= NEWER_AHEAD;
    if (position > 0 && position <= size)
        indicator->flags |= OLDER_BEHIND;
    indicator->repaint();
}

void MKeyHistoryInputPanel::saveHistory(Exception*& err)
{
    Log::getLog()->log(u"saveHistory", LOG_ERROR);
    HistoryFile::save(userFile(historyName()), history, err);
}

void MKeyHistoryInputPanel::loadHistory(Exception*& err) { HistoryFile::load(userFile(historyName()), history, err); }

void MKeyHistoryInputPanel::rememberText()
{
    // The history takes over this copy. Without a field an empty entry is added.
    history.addElement(new String(textField ? textField->getText() : String()));
    Exception* error = nullptr;
    saveHistory(error);
    if (error) {
        logError(String(u"error saving ") + historyName() + u":", error);
        delete error;
    }
}

int MKeyHistoryInputPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                           Event* event)
{
    if (id == Event::KEY_PRESSED && event) {
        switch (event->key) {
        case MKeyPanel::KEY_SOFT_LEFT:
            if (!leftKey || !leftKey->isDisabled())
                close(true);
            return 1;
        case MKeyPanel::KEY_SOFT_RIGHT:
            close(false);
            return 1;
        case MKeyPanel::KEY_UP:
        case MKeyPanel::KEY_DOWN:
            // An input that does not step lets the arrow go on to the base dialog.
            if (!stepsHistory())
                break;
            historyStep(event->key == MKeyPanel::KEY_DOWN);
            return 1;
        default:
            break;
        }
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
