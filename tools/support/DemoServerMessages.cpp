// The demo map service's messages of the tracking service.
#include "support/DemoServerMessages.h"

#include <vector>

#include "support/AnswerRecords.h"

namespace mapservice {

namespace {

namespace ar = answerrecords;

// The default skin's components the service addresses: the question's and the text message's.
const char16_t* const QUESTION_COMPONENT = u"TRACKING_QUESTION";
const char16_t* const MESSAGE_COMPONENT = u"TRACKING_MESSAGE";

// The three leading fields are the same for both messages; the texts follow in the order given,
// each pair as a field name and its value.
std::vector<ar::Node> messageTo(const std::u16string& component,
                                const std::vector<std::pair<std::u16string, std::u16string>>& texts)
{
    std::vector<ar::Node> fields{ar::byteField(u"answerCode", 13), ar::intField(u"empty", 0),
                                 ar::stringField(u"componentName", component)};
    for (const auto& t : texts)
        fields.push_back(ar::stringField(t.first, t.second));
    return fields;
}

std::string trimmed(const std::string& text)
{
    const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // A text of nothing but blanks ends here as an empty string, which handle then answers as an
    // unknown request.
    if (first == std::string::npos)
        return "";
    // A character that is not blank exists at this point, so the search from the end succeeds too.
    // For " question\r\n" first is 1 and the last hit 8, which leaves 8 characters.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The reply's command and pairs on one line.
std::string describeTrack(const GenericCall& call)
{
    std::string line = "track";
    const vorlinkpeer::Value* request = call.request();
    if (!request)
        return line + " without a request";
    if (const vorlinkpeer::Value* command = request->field("Command"))
        line += " " + command->text;
    // Key and value are read by position, and entries without exactly two fields are left out of
    // the line.
    if (const vorlinkpeer::Value* pairs = request->field("RequestProperties"))
        for (const vorlinkpeer::Value& pair : pairs->elements)
            if (pair.fields.size() == 2)
                line += " " + pair.fields[0].text + "=" + pair.fields[1].text;
    return line;
}

} // namespace

// The control peer's thread starts while control is being constructed, and its handler uses
// service and log. control is therefore declared last: both members are ready before the thread
// runs, and the thread is joined before they are destroyed.
DemoServerMessages::DemoServerMessages(MapServiceScript& service, std::function<void(const std::string&)> log)
    : service(service), log(std::move(log)), control([this](int fd) {
          // A request needs no empty line: the read also ends when the client shuts its sending
          // side. A client that does neither waits until the read's 5 s are over.
          const std::string answer = handle(LoopbackPeer::readHeadBounded(fd, MAX_REQUEST_BYTES));
          LoopbackPeer::writeAll(fd, answer + "\n");
      })
{
    service.onCall("WSClientTrackingService", "track", [this](const GenericCall& call) {
        // A plain log would name the constructor's parameter, which has already been moved from.
        this->log(describeTrack(call));
        Reply reply;
        reply.kind = Reply::SILENT;
        return reply;
    });
}

// Builds the message first and pushes it afterwards, so an unknown request returns without
// touching the client's connection. The returned text carries no line end; the control handler
// adds it.
std::string DemoServerMessages::handle(const std::string& request)
{
    const std::string asked = trimmed(request);
    std::vector<ar::Node> message;
    if (asked == "question")
        message = messageTo(QUESTION_COMPONENT, {{u"IDENTIFIER", u"demo-question-1"},
                                                 {u"SENDERSID", u"demo-dispatch"},
                                                 {u"LABEL", u"Are you on your way to the harbour?"}});
    else if (asked == "message")
        message = messageTo(MESSAGE_COMPONENT, {{u"IDENTIFIER", u"demo-message-1"},
                                                {u"SENDERSID", u"demo-dispatch"},
                                                {u"TEXT", u"The ferry leaves at noon."},
                                                {u"PHONENO", u"+1 202 555 0163"}});
    else {
        log("control: unknown request");
        return "unknown request";
    }
    // The push works once the client has made a generic call on some service; opening a map or
    // asking for areas does not set the connection that push uses.
    if (!service.push(message)) {
        log("control: " + asked + " asked before the client called");
        return "no client";
    }
    log("control: " + asked + " pushed");
    return "pushed";
}

} // namespace mapservice
