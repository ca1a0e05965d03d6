// fuzz-libs: peloxmc pelox peloxmrc mtiles mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: the tracking service's messages as the question and the text message read them. The first byte says
// which of the fields "IDENTIFIER", "SENDERSID", "LABEL", "TEXT" and "PHONENO" the record has (and whether
// "PHONENO" comes as a number instead of a text) and which kind of reply goes back; the rest are UTF-16 units
// (little-endian) cut at 0 units into the field texts and the reply value. A field reads as its text, or empty when
// absent or of another type; the label without "<br/>" is shown bounded and in lines of at most 20 units; a phone
// number offered for dialling has a digit left after cleaning; the reply record holds its kind's command and the
// three pairs as given. The bytes of such records are read by the record and answer targets (VorlinkRecordFuzzer,
// VorlinkAnswerFuzzer); this one starts from the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmc/CEPlatform.h"
#include "peloxmc/MMCSendMessageDlg.h"
#include "peloxmc/ServerMessageText.h"
#include "peloxmc/TrackReply.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

const MCHAR* const NAMES[] = {u"IDENTIFIER", u"SENDERSID", u"LABEL", u"TEXT", u"PHONENO"};
constexpr int FIELDS = 5;
constexpr int PHONE = 4;

void checkLines(const String& text)
{
    const String shown = ServerMessageText::shown(text);
    if (shown.length() == 0 || shown.length() > ServerMessageText::MAX_LENGTH)
        std::abort();
    if (text.length() == 0 && !shown.equals(ServerMessageText::PLACEHOLDER))
        std::abort();
    Vector* lines = ServerMessageText::lines(shown);
    for (int i = 0; lines && i < lines->size(); ++i)
        if (static_cast<String*>(lines->elementAt(i))->length() > ServerMessageText::LINE_LENGTH)
            std::abort();
    if (lines)
        lines->removeAllElements(true);
    delete lines;
}

void checkPair(const MGeneric* pair, const MCHAR* key, const String& value)
{
    if (!pair || !String(pair->getSTRING(0)).equals(key) || !String(pair->getSTRING(1)).equals(&value))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    std::vector<String> texts(FIELDS + 1);
    size_t at = 0;
    for (size_t i = 1; i + 1 < size && at < texts.size(); i += 2) {
        const MCHAR unit = static_cast<MCHAR>(data[i] | data[i + 1] << 8);
        if (unit == 0)
            ++at;
        else
            texts[at].append(unit);
    }
    const bool phoneAsNumber = (flags & 0x20) != 0;

    D descriptor;
    std::vector<int> index(FIELDS, -1);
    for (int f = 0; f < FIELDS; ++f)
        if (flags & (1 << f))
            index[f] = descriptor.addField(NAMES[f], f == PHONE && phoneAsNumber ? D::INT : D::STRING, nullptr);
    MGeneric* record = new MGeneric(&descriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    for (int f = 0; f < FIELDS; ++f) {
        if (index[f] < 0)
            continue;
        if (f == PHONE && phoneAsNumber)
            record->setINT(index[f], texts[f].length());
        else
            record->setSTRING(index[f], texts[f]);
    }
    std::vector<String> read(FIELDS);
    for (int f = 0; f < FIELDS; ++f) {
        read[f] = ServerMessageText::field(record, NAMES[f]);
        const bool text = index[f] >= 0 && !(f == PHONE && phoneAsNumber);
        const String expected = text ? texts[f] : String();
        if (!read[f].equals(&expected))
            std::abort();
    }
    delete record;

    // The question: its label without "<br/>", each tag five units.
    const String label = ServerMessageText::withoutBreaks(read[2]);
    if (label.length() > read[2].length() || (read[2].length() - label.length()) % 5 != 0)
        std::abort();
    checkLines(label);
    // The text message and its phone number.
    checkLines(read[3]);
    if (MMCSendMessageDlg::dialable(read[PHONE]) &&
        (read[PHONE].length() > MMCSendMessageDlg::MAX_PHONE_LENGTH ||
         CEPlatform::cleanPhoneNumber(read[PHONE]).length() == 0))
        std::abort();

    // The reply: the kind's command and key, the pairs in order.
    const bool message = (flags & 0x40) != 0;
    const TrackReply reply(nullptr, String(message ? u"messagedialog" : u"yesnodialog"));
    if (!reply.getCommand().equals(message ? u"sendmessage" : u"replyyesnodialog") ||
        !reply.getKey().equals(message ? u"TEXT" : u"REPLY"))
        std::abort();
    MGenericDescriptor* requestDescriptor = TrackReply::requestDescriptor();
    MGeneric* request = reply.request(requestDescriptor, read[0], read[1], texts[FIELDS]);
    if (!String(request->getSTRING(0)).equals(&reply.getCommand()))
        std::abort();
    Vector* pairs = request->getARR(1);
    if (!pairs || pairs->size() != 3)
        std::abort();
    checkPair(static_cast<MGeneric*>(pairs->elementAt(0)), u"IDENTIFIER", read[0]);
    checkPair(static_cast<MGeneric*>(pairs->elementAt(1)), u"RECEIVERSID", read[1]);
    checkPair(static_cast<MGeneric*>(pairs->elementAt(2)), reply.getKey().c_str(), texts[FIELDS]);
    delete request;
    delete requestDescriptor;
    return 0;
}
