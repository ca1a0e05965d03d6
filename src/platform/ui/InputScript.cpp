// A script of a user's input for a run without anybody at the screen: taps, drags, keys, typed text, waits and
// screenshots, one step a line.
#include "platform/ui/InputScript.h"

#include <cstring>

#include "platform/ui/WindowSystem.h"

namespace plat {

namespace {

struct NamedKey {
    const char* name;
    int key;
};

// The keys a script names; "plus" and "minus" are the codes the window's "+" and "-" keys give.
const NamedKey kNamedKeys[] = {
    {"left", KEY_LEFT},   {"right", KEY_RIGHT},   {"up", KEY_UP},         {"down", KEY_DOWN},
    {"enter", KEY_RETURN}, {"escape", KEY_ESCAPE}, {"back", KEY_BACK},     {"tab", KEY_TAB},
    {"space", KEY_SPACE}, {"delete", KEY_DELETE}, {"home", KEY_HOME},     {"end", KEY_END},
    {"pageup", 0x21},     {"pagedown", 0x22},     {"plus", 43},           {"minus", 0xBD},
    {"star", 0x77},       {"hash", 0x78},
};

// One key of the US layout with the characters it gives without and with Shift.
struct PunctuationKey {
    int key;
    char plain;
    char shifted;
};

const PunctuationKey kPunctuation[] = {
    {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'}, {0xBE, '.', '>'}, {0xBF, '/', '?'},
    {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
};

// The place of a character is the digit whose key gives it with Shift: ")" at 0, "!" at 1.
const char kShiftedDigits[] = ")!@#$%^&*(";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next word of line at pos; empty at the end.
std::string nextWord(const std::string& line, size_t& pos)
{
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos]))
        ++pos;
    // pos is left on the blank that ended the word, or at the line's end; restOf counts on this.
    return line.substr(start, pos - start);
}

// A whole number of at most nine digits within low..high.
bool readNumber(const std::string& word, int low, int high, int& out)
{
    // Nine digits cannot overflow an int, so the range is checked only after the whole word is
    // read. Signs are refused as non-digits, and leading zeros are allowed.
    if (word.empty() || word.size() > 9)
        return false;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return false;
    // out is written only on success, so a default set by the caller survives a refused word.
    out = value;
    return true;
}

// Six hexadecimal digits RRGGBB.
bool readColor(const std::string& word, uint32_t& out)
{
    if (word.size() != 6)
        return false;
    uint32_t value = 0;
    for (char c : word) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        // Each digit moves the earlier ones up by four bits, so red ends in the highest of the
        // three bytes.
        value = value << 4 | (uint32_t)digit;
    }
    out = value;
    return true;
}

// Changes ASCII letters only. Key names pass through here and match in any case; command words do
// not and must be in lower case.
std::string lowered(std::string word)
{
    for (char& c : word)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return word;
}

// The rest of the line after the command word and one blank.
std::string restOf(const std::string& line, size_t pos)
{
    // Drops just the one blank at pos, so "type" followed by two blanks and "a" types a blank and
    // then "a".
    return pos < line.size() ? line.substr(pos + 1) : std::string();
}

// Reads one line into step; false with the reason in error.
bool parseLine(const std::string& line, InputStep& step, std::string& error)
{
    size_t pos = 0;
    const std::string command = nextWord(line, pos);
    // Reads count coordinates into the given fields in the order they are written, and stops with
    // an error at the first missing or bad one.
    auto numbers = [&](int count, int* out[]) {
        for (int i = 0; i < count; ++i)
            if (!readNumber(nextWord(line, pos), 0, InputScript::kMaxCoordinate, *out[i])) {
                error = command + " takes " + std::to_string(count) + " screen coordinates from 0 to " +
                        std::to_string(InputScript::kMaxCoordinate);
                return false;
            }
        return true;
    };
    // Refuses anything left on the line but blanks. Steps with a fixed number of words call it
    // last.
    auto ended = [&] {
        if (!nextWord(line, pos).empty()) {
            error = "more than " + command + " takes";
            return false;
        }
        return true;
    };
    if (command == "tap" || command == "rtap") {
        step.kind = command == "tap" ? InputStep::TAP : InputStep::RIGHT_TAP;
        int* at[] = {&step.x1, &step.y1};
        return numbers(2, at) && ended();
    }
    if (command == "drag" || command == "rdrag") {
        step.kind = command == "drag" ? InputStep::DRAG : InputStep::RIGHT_DRAG;
        int* at[] = {&step.x1, &step.y1, &step.x2, &step.y2};
        return numbers(4, at) && ended();
    }
    if (command == "stroke") {
        step.kind = InputStep::STROKE;
        auto fault = [&error] {
            error = "stroke takes 2 to " + std::to_string(InputScript::kMaxStrokePoints) +
                    " points of screen coordinates from 0 to " + std::to_string(InputScript::kMaxCoordinate);
            return false;
        };
        for (std::string word = nextWord(line, pos); !word.empty(); word = nextWord(line, pos)) {
            int value = 0;
            // path holds single numbers, two to a point, so 32 points fill it with 64 and a 65th
            // word is refused.
            if (step.path.size() >= 2 * InputScript::kMaxStrokePoints ||
                !readNumber(word, 0, InputScript::kMaxCoordinate, value))
                return fault();
            step.path.push_back(value);
        }
        // Two points are the least, and each x needs its y: 2 numbers are too few and 5 leave an x
        // alone. The player reads the first and last pair without checking.
        if (step.path.size() < 4 || step.path.size() % 2 != 0)
            return fault();
        return true;
    }
    if (command == "key") {
        const std::string name = lowered(nextWord(line, pos));
        if (!ended())
            return false;
        if (name == "f1" || name == "f2") {
            step.kind = InputStep::SOFT_KEY;
            // Soft keys carry their own number, not a virtual key code.
            step.key = name == "f1" ? 1 : 2;
            return true;
        }
        step.kind = InputStep::KEY;
        if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
            // A letter's key code is its capital, so "a" gives 'A'; a digit's code is the digit
            // itself. Digits sort below the letters, so one comparison tells them apart.
            step.key = name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0];
            return true;
        }
        for (const NamedKey& k : kNamedKeys)
            if (name == k.name) {
                step.key = k.key;
                return true;
            }
        error = name.empty() ? "key takes a key name" : "no key is named \"" + name + "\"";
        return false;
    }
    if (command == "type") {
        step.kind = InputStep::TYPE;
        step.text = restOf(line, pos);
        int key;
        bool shift;
        // Every character is tried now, so a script that cannot be typed fails before any of it is
        // played, and the player need not check again.
        for (char c : step.text)
            if (!InputScript::keyOfCharacter(c, key, shift)) {
                error = "no key types the character " + std::to_string((unsigned char)c);
                return false;
            }
        if (step.text.empty()) {
            error = "type takes a text";
            return false;
        }
        return true;
    }
    if (command == "idle" || command == "wait") {
        step.kind = command == "idle" ? InputStep::IDLE : InputStep::WAIT;
        const std::string word = nextWord(line, pos);
        step.ms = InputScript::kDefaultIdleMs;
        // Only idle may leave out its time and keep the default. For wait an empty word goes on to
        // readNumber, which refuses it.
        if ((!word.empty() || step.kind == InputStep::WAIT) &&
            !readNumber(word, 1, InputScript::kMaxWaitMs, step.ms)) {
            error = command + " takes milliseconds from 1 to " + std::to_string(InputScript::kMaxWaitMs);
            return false;
        }
        return ended();
    }
    if (command == "await") {
        step.kind = InputStep::AWAIT;
        int* at[] = {&step.x1, &step.y1};
        if (!numbers(2, at))
            return false;
        const std::string color = nextWord(line, pos);
        if (!readColor(color, step.color)) {
            error = "await takes a colour as six hexadecimal digits RRGGBB";
            return false;
        }
        const std::string word = nextWord(line, pos);
        step.ms = InputScript::kDefaultIdleMs;
        // The time is optional, but a word that is there must be a valid number.
        if (!word.empty() && !readNumber(word, 1, InputScript::kMaxWaitMs, step.ms)) {
            error = "await takes milliseconds from 1 to " + std::to_string(InputScript::kMaxWaitMs);
            return false;
        }
        return ended();
    }
    if (command == "shot") {
        step.kind = InputStep::SHOT;
        // Takes the whole rest of the line, so a path may hold blanks.
        step.text = restOf(line, pos);
        if (step.text.empty()) {
            error = "shot takes a file path";
            return false;
        }
        return true;
    }
    if (command == "close") {
        step.kind = InputStep::CLOSE;
        return ended();
    }
    error = "no step is called \"" + command + "\"";
    return false;
}

} // namespace

// Tries letters, then digits and the blank, then shifted digits, then punctuation. key is left
// unset when the result is false, while shift is always set.
bool InputScript::keyOfCharacter(char c, int& key, bool& shift)
{
    shift = false;
    if (c >= 'a' && c <= 'z') {
        key = c - 'a' + 'A';
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        key = c;
        shift = true;
        return true;
    }
    if ((c >= '0' && c <= '9') || c == ' ') {
        key = c;
        return true;
    }
    // strchr also finds the string's closing zero, so a zero character must be kept out or it
    // would pass for a digit at place 10. "%" is at place 5 and gives the key '5' with Shift.
    if (const char* d = c ? strchr(kShiftedDigits, c) : nullptr) {
        key = '0' + (int)(d - kShiftedDigits);
        shift = true;
        return true;
    }
    for (const PunctuationKey& p : kPunctuation)
        if (c == p.plain || c == p.shifted) {
            key = p.key;
            // The column that matched decides the shift: "_" and "-" share the key 0xBD, and only
            // "_" needs Shift.
            shift = c == p.shifted;
            return true;
        }
    return false;
}

bool InputScript::parse(const std::string& text, std::string& error)
{
    // Cleared before any check, so a failed parse leaves no steps of an earlier script.
    steps.clear();
    if (text.size() > kMaxBytes) {
        error = "the script is longer than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    // Steps gather here and are handed over only once every line has been read.
    std::vector<InputStep> read;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Goes past the line break. After a last line without one, start lies beyond the size and
        // the loop ends; a closing line break adds no empty line.
        start = end + 1;
        // Counted before lines are skipped, so numbers in messages match the lines of the script
        // as written.
        ++number;
        // Accepts lines ended with CR LF; the CR does not count towards the length limit.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.size() > kMaxLineBytes) {
            error = where + "longer than " + std::to_string(kMaxLineBytes) + " bytes";
            return false;
        }
        // The player logs a step's text as a C string, which a zero byte would cut short.
        if (line.find('\0') != std::string::npos) {
            error = where + "holds a zero byte";
            return false;
        }
        size_t first = 0;
        while (first < line.size() && isBlank(line[first]))
            ++first;
        // "#" marks a comment only as the first character other than a blank; in "type #1" it is
        // typed.
        if (first == line.size() || line[first] == '#')
            continue;
        InputStep step;
        step.line = number;
        std::string why;
        if (!parseLine(line, step, why)) {
            error = where + why;
            return false;
        }
        read.push_back(step);
    }
    steps.swap(read);
    return true;
}

} // namespace plat
