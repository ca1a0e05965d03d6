// Test fixture for the map-service call components: a client connected to the scripted map service, the calls the
// service read by method, the ends of the callers' requests, and answers decoded as the client reads them.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "pelox/ServiceRequestHandler.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"
#include "support/AnswerFrame.h"
#include "support/AnswerRecords.h"
#include "PeloxFixture.h"

namespace servicecalltest {

inline std::string utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A scripted reply of kind with response.
inline mapservice::Reply reply(const answerrecords::Node& response,
                               mapservice::Reply::Kind kind = mapservice::Reply::ANSWER)
{
    mapservice::Reply r;
    r.kind = kind;
    r.response = response;
    return r;
}

// The (name, text) of a record value's fields in order.
inline std::vector<std::pair<std::string, std::string>> namedTexts(const vorlinkpeer::Value& record)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const vorlinkpeer::Value& f : record.fields)
        out.emplace_back(f.name, f.text);
    return out;
}

// The (key, value) texts of a "KeyValuePair" record array.
inline std::vector<std::pair<std::string, std::string>> pairs(const vorlinkpeer::Value& array)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const vorlinkpeer::Value& e : array.elements)
        out.emplace_back(e.fields.at(0).text, e.fields.at(1).text);
    return out;
}

} // namespace servicecalltest

class ServiceCallFixture : public PeloxFixture {
protected:
    void TearDown() override
    {
        for (Request* r : requests) {
            if (!r->isProcessed())
                r->setProcessed(-1, nullptr);
            delete r->result;
            r->result = nullptr;
            r->release();
        }
        requests.clear();
        PeloxFixture::TearDown();
    }
    // Panel, service and client, authenticated and the map open.
    void connectClient()
    {
        openClientPanel();
        startService();
        makeClient();
        PeloxFixture::connectClient();
        // The start-up traffic is over once the map is open: the client's own requests no longer wait in the
        // session when the test ends.
        ASSERT_TRUE(waitMapOpen());
    }
    // A caller's request, released by the fixture with its result.
    Request* callerRequest()
    {
        requests.push_back(new Request());
        return requests.back();
    }
    // The calls of method the service read so far, in order.
    std::vector<mapservice::GenericCall> callsOf(const std::string& method)
    {
        std::vector<mapservice::GenericCall> out;
        for (const mapservice::GenericCall& c : service.calls())
            if (c.method == method)
                out.push_back(c);
        return out;
    }
    // The service's n-th call of method, waited for.
    mapservice::GenericCall waitCall(const std::string& method, size_t n = 1)
    {
        EXPECT_TRUE(within5s([&] { return callsOf(method).size() >= n; }));
        std::vector<mapservice::GenericCall> found = callsOf(method);
        return found.size() >= n ? found[n - 1] : mapservice::GenericCall();
    }
    // A service answer of response decoded, its envelope kept in answers.
    MGeneric* decodedResponse(const answerrecords::Node& response)
    {
        answers.push_back(answerframe::decode(answerrecords::genericAnswer(
            u"agent", 1, true, answerrecords::serviceEnvelope(u"S", u"m", response))));
        const int at = ServiceRequestHandler::responseIndex(answers.back().get());
        return at >= 0 ? answers.back()->getMGENERIC(at) : nullptr;
    }

    std::vector<Request*> requests;
    std::vector<std::unique_ptr<VLKNamedRecord>> answers;
};
