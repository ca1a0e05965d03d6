// test-labels: threads
// Service calls: descriptors from field tables, the answer envelope and every way a call ends, against the scripted
// map service over loopback.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mbase/Monitor.h"
#include "mbase/Thread.h"
#include "mbase/Vector.h"
#include "mwt/SkinRP.h"
#include "pelox/CallerRequestHandler.h"
#include "pelox/GenericDataSender.h"
#include "pelox/ServiceRequestHandler.h"
#include "platform/os/Clock.h"
#include "protocol/Session.h"
#include "support/AnswerRecords.h"
#include "support/BlockedThread.h"
#include "support/Within.h"
#include "PeloxFixture.h"

namespace {

namespace ar = answerrecords;
using D = MGenericDescriptor;

// A call of "TestService"/"find" with a position and a text; completes its caller's request the way the service
// components do: the answer's "Name" as result text, the handler's status, -11 when dropped, -666 when cancelled.
class TestCall : public ServiceRequestHandler {
public:
    static constexpr ServiceRequestHandler::FieldEntry FIELDS[] = {
        {u"Position", D::MGENERIC, u"LatLongCoordinate", nullptr},
        {u"Text", D::STRING, nullptr, nullptr},
    };
    TestCall(SessionHolder* holder, PeloxClient* client)
        : ServiceRequestHandler(holder), client(client), descriptor(buildDescriptor(FIELDS, 2))
    {
    }
    ~TestCall() override
    {
        cancel();
        delete descriptor;
    }
    void call(Request* caller, double longitude, double latitude, bool cache = true)
    {
        caller->addRef();
        own.lock();
        callerRequest = caller;
        own.unlock();
        MGeneric* record = new MGeneric(descriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
        record->setMGENERIC(0, makeLatLongCoordinate(descriptor->getSubDescriptor(0), longitude, latitude));
        record->setSTRING(1, u"harbour");
        client->sendGenericDataToService(String(u"TestService"), String(u"find"), String(u"FindRequest"), record,
                                         newRequest(), cache);
    }
    void answer(MGeneric* response) override
    {
        String name;
        const int at = response->getDescriptor()->indexOf(String(u"Name"));
        if (at >= 0)
            name = String(response->getSTRING(at));
        own.lock();
        answered = name.c_str();
        own.unlock();
        finish(takeCaller(), getStatus(), nullptr);
    }
    void onError() override { finish(takeCaller(), getStatus(), nullptr); }
    void onCancelled(ListenerSupport*, Session*) override { finish(takeCaller(), STATUS_DROPPED, nullptr); }
    void onDone() override
    {
        ++done;
        finish(takeCaller(), STATUS_CANCELLED, nullptr);
    }
    Request* pendingRequest()
    {
        lock.lock();
        Request* r = pending;
        lock.unlock();
        return r;
    }
    std::u16string answeredName()
    {
        own.lock();
        std::u16string n = answered;
        own.unlock();
        return n;
    }
    MGenericDescriptor* requestDescriptor() { return descriptor; }
    int done = 0;

private:
    Request* takeCaller()
    {
        own.lock();
        Request* r = callerRequest;
        callerRequest = nullptr;
        own.unlock();
        return r;
    }
    PeloxClient* client;
    MGenericDescriptor* descriptor;
    Mutex own;
    Request* callerRequest = nullptr;
    std::u16string answered;
};

std::u16string fieldName(const D* d, int i) { return d->getName(i)->c_str(); }

TEST(ServiceDescriptorTest, NamedValueDescriptorsHaveTheirFields)
{
    struct Row {
        const char16_t* name;
        std::vector<std::pair<std::u16string, int>> fields;
    };
    const std::vector<Row> rows{
        {u"Coordinate", {{u"Longitude", D::DOUBLE}, {u"Latitude", D::DOUBLE}}},
        {u"LatLongCoordinate", {{u"Coordinate", D::MGENERIC}}},
        {u"ArrayOfPointPoint", {{u"Point", D::MGENERIC}}},
        {u"Coordinates", {{u"Longitudes", D::DOUBLE_ARR}, {u"Latitudes", D::DOUBLE_ARR}}},
        {u"LayerID", {{u"LayerID", D::STRING}}},
        {u"Address",
         {{u"ID", D::STRING}, {u"HouseNo", D::STRING}, {u"Street", D::STRING}, {u"ZIP", D::STRING}, {u"City", D::STRING},
          {u"District", D::STRING}, {u"County", D::STRING}, {u"State", D::STRING}, {u"Country", D::STRING}}},
        {u"KeyValuePair", {{u"key", D::STRING}, {u"value", D::STRING}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + std::char_traits<char16_t>::length(row.name)));
        D* d = ServiceRequestHandler::buildValueDescriptor(String(row.name));
        ASSERT_NE(nullptr, d);
        ASSERT_EQ(static_cast<int>(row.fields.size()), d->size());
        for (int i = 0; i < d->size(); ++i) {
            EXPECT_EQ(row.fields[i].first, fieldName(d, i));
            EXPECT_EQ(row.fields[i].second, d->getType(i));
        }
        delete d;
    }
    // Nesting goes all the way down: a point holds a coordinate record of two doubles.
    D* points = ServiceRequestHandler::buildValueDescriptor(String(u"ArrayOfPointPoint"));
    const D* coordinate = points->getSubDescriptor(0)->getSubDescriptor(0);
    ASSERT_NE(nullptr, coordinate);
    EXPECT_EQ(u"Latitude", fieldName(coordinate, 1));
    delete points;
}

class ServiceDescriptorLogTest : public PeloxFixture {};

TEST_F(ServiceDescriptorLogTest, AnUnknownNameGivesNoDescriptor)
{
    EXPECT_EQ(nullptr, ServiceRequestHandler::buildValueDescriptor(String(u"Polygon")));
    EXPECT_NE(std::string::npos, logText().find("requested an unknown Descriptor, returning zero"));
}

TEST(ServiceDescriptorTest, TablesBuildTheirDescriptorsInOrder)
{
    D* ready = new D();
    ready->addField(u"x", D::INT, nullptr);
    const ServiceRequestHandler::FieldEntry table[] = {
        {u"Query", D::STRING, nullptr, nullptr},
        {u"Where", D::MGENERIC, u"Address", nullptr},
        {u"Properties", D::MGENERIC_ARR, u"KeyValuePair", nullptr},
        {u"Own", D::MGENERIC, nullptr, ready},
        {u"Count", D::INT, nullptr, nullptr},
    };
    D* d = ServiceRequestHandler::buildDescriptor(table, 5);
    ASSERT_EQ(5, d->size());
    EXPECT_EQ(u"Where", fieldName(d, 1));
    EXPECT_EQ(9, d->getSubDescriptor(1)->size());
    EXPECT_EQ(u"value", fieldName(d->getSubDescriptor(2), 1));
    EXPECT_EQ(ready, d->getSubDescriptor(3));
    EXPECT_EQ(D::INT, d->getType(4));
    delete d;

    D* properties = ServiceRequestHandler::buildPropertiesDescriptor();
    EXPECT_EQ(u"Properties", fieldName(properties, 0));
    EXPECT_EQ(D::MGENERIC_ARR, properties->getType(0));
    EXPECT_EQ(2, properties->getSubDescriptor(0)->size());
    delete properties;
    D* pairs = ServiceRequestHandler::buildKeyValuePairDescriptor();
    EXPECT_EQ(u"KeyValuePair", fieldName(pairs, 0));
    EXPECT_EQ(nullptr, pairs->getSubDescriptor(0));
    delete pairs;
}

TEST(ServiceDescriptorTest, PositionsGoInMinutesOfArcAndPairsInOrder)
{
    D* lat = ServiceRequestHandler::buildValueDescriptor(String(u"LatLongCoordinate"));
    MGeneric* position = ServiceRequestHandler::makeLatLongCoordinate(lat, 8.5, -47.25);
    MGeneric* inner = position->getMGENERIC(0);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(510.0, inner->getDOUBLE(0));
    EXPECT_EQ(-2835.0, inner->getDOUBLE(1));
    delete position;
    delete lat;

    D* pair = ServiceRequestHandler::buildValueDescriptor(String(u"KeyValuePair"));
    const MCHAR* texts[] = {u"lang", u"de", u"country", u"ch"};
    Vector* pairs = ServiceRequestHandler::makePairs(pair, texts, 2);
    ASSERT_EQ(2, pairs->size());
    EXPECT_EQ(u"country", std::u16string(static_cast<MGeneric*>(pairs->elementAt(1))->getSTRING(0)));
    EXPECT_EQ(u"ch", std::u16string(static_cast<MGeneric*>(pairs->elementAt(1))->getSTRING(1)));
    pairs->removeAllElements(true);
    delete pairs;
    delete pair;
}

TEST(ServiceDescriptorTest, FieldsAreFoundByTypeAndNameIgnoringCase)
{
    D* d = new D();
    d->addField(u"Result", D::STRING, nullptr);
    d->addField(u"RESULT", D::MGENERIC, ServiceRequestHandler::buildValueDescriptor(String(u"Coordinate")));
    MGeneric* record = new MGeneric(d, nullptr, 0);
    record->setMGENERIC(1, new MGeneric(d->getSubDescriptor(1), nullptr, MGeneric::SHARED_DESCRIPTOR));
    const MCHAR* names[] = {u"answer", u"result"};
    EXPECT_EQ(1, ServiceRequestHandler::findField(record, D::MGENERIC, names, 2));
    EXPECT_EQ(0, ServiceRequestHandler::findField(record, D::STRING, names, 2));
    EXPECT_EQ(-1, ServiceRequestHandler::findField(record, D::INT, names, 2));
    EXPECT_EQ(record->getMGENERIC(1), ServiceRequestHandler::getRecordByNames(record, D::MGENERIC, names, 2));
    Vector records(2);
    MGeneric empty(nullptr, nullptr, 0);
    records.addElement(&empty);
    records.addElement(record);
    EXPECT_EQ(record->getMGENERIC(1), ServiceRequestHandler::findInRecords(&records, D::MGENERIC, names, 2));
    records.removeAllElements(false);
    delete record;
}

class ServiceCallTest : public PeloxFixture {
protected:
    void connect()
    {
        openClientPanel();
        startService();
        makeClient(false);
        connectClient();
        ASSERT_TRUE(within5s([&] { return states.saw(PeloxClient::STATE_CONNECTED); }));
        call = new TestCall(mapPanel->sessionHolder, client);
    }
    void TearDown() override
    {
        delete call;
        call = nullptr;
        PeloxFixture::TearDown();
    }
    // The service answers every "find" call with a response whose "Name" is name.
    void answerFindsWith(const char16_t* name)
    {
        service.onCall("TestService", "find", [name](const mapservice::GenericCall&) {
            mapservice::Reply r;
            r.response = ar::record(u"response", {ar::stringField(u"Name", name)});
            return r;
        });
    }
    // The service's "find" calls so far.
    std::vector<mapservice::GenericCall> finds()
    {
        std::vector<mapservice::GenericCall> out;
        for (const mapservice::GenericCall& c : service.calls())
            if (c.method == "find")
                out.push_back(c);
        return out;
    }
    TestCall* call = nullptr;
};

TEST_F(ServiceCallTest, TheCallLeavesInTheWrapperWithItsPositionInMinutes)
{
    connect();
    Request* caller = new Request();
    call->call(caller, 8.5, 47.0);
    ASSERT_TRUE(within5s([&] { return finds().size() == 1; }));
    const mapservice::GenericCall c = finds()[0];
    EXPECT_EQ(std::string(peloxtest::agent(), peloxtest::agent() + std::char_traits<char16_t>::length(peloxtest::agent())),
              c.name);
    EXPECT_EQ("TestService", c.service);
    EXPECT_EQ("FindRequest", c.fields[6].name);
    const vorlinkpeer::Value* position = c.request()->field("Position");
    ASSERT_NE(nullptr, position);
    const vorlinkpeer::Value* coordinate = position->field("Coordinate");
    ASSERT_NE(nullptr, coordinate);
    ASSERT_NE(nullptr, coordinate->field("Longitude"));
    EXPECT_EQ(510.0, std::stod(coordinate->field("Longitude")->text));
    EXPECT_EQ(2820.0, std::stod(coordinate->field("Latitude")->text));
    EXPECT_EQ("harbour", c.request()->field("Text")->text);
    call->cancel();
    ASSERT_TRUE(caller->isProcessed());
    caller->release();
}

TEST_F(ServiceCallTest, WrapperDescriptorsAreCachedByTheRequestDescriptor)
{
    connect();
    for (int i = 0; i < 3; ++i) {
        Request* caller = new Request();
        call->call(caller, 1.0, 2.0, i < 2);
        call->cancel();
        caller->release();
    }
    // Two cached calls share one wrapper; the uncached one keeps none.
    EXPECT_EQ(1, client->getCachedWrappers());
    TestCall other(mapPanel->sessionHolder, client);
    Request* caller = new Request();
    other.call(caller, 1.0, 2.0);
    other.cancel();
    caller->release();
    EXPECT_EQ(2, client->getCachedWrappers());
    ASSERT_TRUE(within5s([&] { return finds().size() == 4; }));
    for (const mapservice::GenericCall& c : finds())
        EXPECT_EQ("FindRequest", c.fields[6].name);
}

struct EndRow {
    const char* name;
    // What the service does.
    mapservice::Reply::Kind kind;
    std::u16string responseName;
    bool serviceFound;
    bool shortEnvelope;
    // The caller's status, and the log line the handler writes.
    int status;
    std::string log;
};

class CallEndTest : public ServiceCallTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(CallEndTest, EveryWayACallEndsEndsTheCallersRequest)
{
    const EndRow& row = GetParam();
    connect();
    service.onCall("TestService", "find", [row](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = row.kind;
        r.response = ar::record(row.responseName, {ar::stringField(u"Name", u"Harbour Road")});
        r.serviceFound = row.serviceFound;
        r.shortEnvelope = row.shortEnvelope;
        return r;
    });
    Request* caller = new Request();
    call->call(caller, 8.5, 47.0);
    if (row.kind == mapservice::Reply::SILENT) {
        ASSERT_TRUE(within5s([&] { return finds().size() == 1; }));
        Request* protocol = call->pendingRequest();
        ASSERT_NE(nullptr, protocol);
        protocol->addRef();
        EXPECT_FALSE(caller->isProcessed());
        call->cancel();
        // The protocol request ends as cancelled (0), the caller's with -666.
        EXPECT_TRUE(protocol->isProcessed());
        EXPECT_EQ(0, protocol->status);
        protocol->release();
    }
    ASSERT_TRUE(caller->waitProcessed(5000));
    EXPECT_EQ(row.status, caller->status);
    if (row.status == ServiceRequestHandler::STATUS_ANSWERED) {
        EXPECT_EQ(u"Harbour Road", call->answeredName());
    }
    if (!row.log.empty()) {
        EXPECT_NE(std::string::npos, logText().find(row.log));
    }
    caller->release();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CallEndTest,
    ::testing::Values(
        EndRow{"Answered", mapservice::Reply::ANSWER, u"response", true, false, 1, ""},
        EndRow{"ResponseInAnotherCase", mapservice::Reply::ANSWER, u"Response", true, false, 1, ""},
        EndRow{"SixFieldsOnly", mapservice::Reply::ANSWER, u"response", true, true, -1,
               "ServiceRequestHandler::call error: serviceFound=1 size=6"},
        EndRow{"ServiceNotFound", mapservice::Reply::ANSWER, u"response", false, false, -1,
               "ServiceRequestHandler::call error: serviceFound=0 size=7"},
        EndRow{"AnotherFieldName", mapservice::Reply::ANSWER, u"result", true, false, -1,
               "ServiceRequestHandler::call error: serviceFound=1 size=7"},
        EndRow{"DroppedBySession", mapservice::Reply::DROP, u"response", true, false, -11, ""},
        EndRow{"CancelledByTheCaller", mapservice::Reply::SILENT, u"response", true, false, -666, ""}),
    [](const ::testing::TestParamInfo<EndRow>& info) { return info.param.name; });

TEST_F(ServiceCallTest, ACallThatCannotLeaveEndsWithNotSent)
{
    openClientPanel();
    makeClient(false);
    call = new TestCall(mapPanel->sessionHolder, client);
    Request* caller = new Request();
    call->call(caller, 1.0, 1.0);
    ASSERT_TRUE(caller->isProcessed());
    EXPECT_EQ(PeloxClient::STATUS_NOT_SENT, caller->status);
    caller->release();
}

class Forwarder : public GenericDataSender {
public:
    bool receiveRecord(MGeneric*) override { return false; }
};

TEST_F(ServiceCallTest, TheSenderFaceForwardsToItsClient)
{
    connect();
    Forwarder sender;
    D* d = new D();
    d->addField(u"x", D::INT, nullptr);
    // Without a client nothing leaves and the request ends.
    Request* alone = new Request();
    EXPECT_FALSE(sender.sendGenericDataToService(String(u"S"), String(u"m"), String(u"Q"),
                                                 new MGeneric(d, nullptr, MGeneric::SHARED_DESCRIPTOR), alone, false));
    EXPECT_EQ(PeloxClient::STATUS_NOT_SENT, alone->status);
    alone->release();
    sender.setClient(client);
    Request* sent = new Request();
    EXPECT_TRUE(sender.sendGenericDataToService(String(u"S"), String(u"m"), String(u"Q"),
                                                new MGeneric(d, nullptr, MGeneric::SHARED_DESCRIPTOR), sent, false));
    ASSERT_TRUE(within5s([&] {
        for (const mapservice::GenericCall& c : service.calls())
            if (c.service == "S" && c.method == "m")
                return true;
        return false;
    }));
    sent->setProcessed(0, nullptr);
    sent->release();
    delete d;
}

// A client deleted while another thread sends through a face linked to it: the face lets go of it, and no send
// reaches the client once it is gone.
TEST_F(ServiceCallTest, AClientThatGoesIsLetGoByTheFacesLinkedToIt)
{
    connect();
    Forwarder sender;
    sender.setClient(client);
    D* d = new D();
    d->addField(u"x", D::INT, nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> notSent{0};
    std::thread sending([&] {
        while (!done) {
            Request* request = new Request();
            // A request the client took is the client's to end; one it never saw is ended by the face at once.
            if (!sender.sendGenericDataToService(String(u"S"), String(u"m"), String(u"Q"),
                                                 new MGeneric(d, nullptr, MGeneric::SHARED_DESCRIPTOR), request,
                                                 false) &&
                request->status == PeloxClient::STATUS_NOT_SENT)
                ++notSent;
            request->release();
        }
    });
    ASSERT_TRUE(within5s([&] { return !service.calls().empty(); }));
    PeloxClient::dispose(client);
    client = nullptr;
    EXPECT_EQ(nullptr, sender.getClient());
    const int before = notSent;
    EXPECT_TRUE(within5s([&] { return notSent > before; })) << "sends after the client went end as not sent";
    done = true;
    sending.join();
    delete d;
}

// A call whose answer waits at a gate once it has begun on the session's thread. The monitors belong to the test,
// so that they outlive the call.
class GatedCall : public TestCall {
public:
    GatedCall(SessionHolder* holder, PeloxClient* client, Monitor& entered, Monitor& gate)
        : TestCall(holder, client), entered(entered), gate(gate)
    {
    }
    // The answer reads this call's own members: it is waited for here, before they go, and not only by the base.
    ~GatedCall() override { cancel(); }
    void answer(MGeneric* response) override
    {
        entered.notifyAll();
        gate.wait(-1);
        TestCall::answer(response);
    }

private:
    Monitor& entered;
    Monitor& gate;
};

TEST_F(ServiceCallTest, DeletingACallWhoseAnswerIsBeingHandledWaitsForTheAnswer)
{
    connect();
    answerFindsWith(u"Quay");
    Monitor entered;
    Monitor gate;
    GatedCall* gated = new GatedCall(mapPanel->sessionHolder, client, entered, gate);
    Request* caller = new Request();
    gated->call(caller, 1.0, 2.0);
    const bool answering = entered.wait(5000);
    // The owner lets the call go (another thread, as the UI thread does when the waiting box is dismissed) while
    // the answer is half handled.
    std::atomic<uint32_t> tid{0};
    std::atomic<bool> deleted{false};
    std::thread owner([&] {
        tid = Thread::currentThreadID();
        delete gated;
        deleted = true;
    });
    const bool settled = within5s([&] { return deleted.load() || (tid.load() != 0 && blockedOnALock(tid.load())); });
    const bool goneWhileAnswering = deleted.load();
    gate.notifyAll();
    owner.join();
    EXPECT_TRUE(answering);
    EXPECT_TRUE(settled);
    EXPECT_FALSE(goneWhileAnswering) << "the call was deleted while its answer was still being handled";
    ASSERT_TRUE(caller->isProcessed());
    EXPECT_EQ(ServiceRequestHandler::STATUS_ANSWERED, caller->status);
    caller->release();
}

// A gate that stays open once opened, so that an answer that reaches it late still passes.
class Latch {
public:
    void open()
    {
        std::lock_guard<std::mutex> held(m);
        opened = true;
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> held(m);
        changed.wait(held, [this] { return opened; });
    }

private:
    std::mutex m;
    std::condition_variable changed;
    bool opened = false;
};

// A call whose answer stops at a latch once it has begun on the session's thread (an answer whose work does not
// end); the latch belongs to the test. After the latch the answer goes on with the call's own members.
class StuckCall : public TestCall {
public:
    StuckCall(SessionHolder* holder, PeloxClient* client, Latch& gate) : TestCall(holder, client), gate(gate) {}
    ~StuckCall() override { cancel(); }
    void answer(MGeneric* response) override
    {
        entered = true;
        gate.wait();
        ++answersAfterTheGate;
        TestCall::answer(response);
    }
    std::atomic<bool> entered{false};
    std::atomic<int> answersAfterTheGate{0};

private:
    Latch& gate;
};

// Runs give on a thread of its own while the test clock moves on, and answers whether it returned; the answer
// stuck at gate is let go afterwards, so that the thread ends either way.
template <class F> bool returnsWhileTheClockMoves(Latch& gate, F give)
{
    std::atomic<bool> returned{false};
    std::thread owner([&] {
        give();
        returned = true;
    });
    const bool gaveUp = within5s([&] {
        plat::TestClock::advance(200);
        return returned.load();
    });
    gate.open();
    owner.join();
    return gaveUp;
}

// A call whose answer has begun for caller's request and stopped at gate; the gate opens at the end at the latest.
class StuckCallTest : public ServiceCallTest {
protected:
    void SetUp() override
    {
        ServiceCallTest::SetUp();
        connect();
        answerFindsWith(u"Quay");
        stuck = new StuckCall(mapPanel->sessionHolder, client, gate);
        caller = new Request();
        stuck->call(caller, 1.0, 2.0);
        ASSERT_TRUE(within5s([&] { return stuck->entered.load(); }));
    }
    void TearDown() override
    {
        gate.open();
        delete stuck;
        if (caller)
            caller->release();
        ServiceCallTest::TearDown();
    }

    Latch gate;
    Request* caller = nullptr;
    StuckCall* stuck = nullptr;
};

// A cancel waits for an answer on another thread only so long: one that does not end no longer holds it, the
// caller's request ends as cancelled and the cancel tells that the answer may still use the call.
TEST_F(StuckCallTest, ACancelGivesUpOnAnAnswerThatDoesNotEnd)
{
    bool ended = true;
    const bool gaveUp = returnsWhileTheClockMoves(gate, [&] { ended = stuck->cancel(); });
    EXPECT_TRUE(gaveUp) << "the cancel waited without end for an answer that does not end";
    EXPECT_FALSE(ended);
    EXPECT_TRUE(caller->isProcessed());
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, caller->status);
    // Once the answer has ended, a cancel waits for nothing.
    EXPECT_TRUE(stuck->cancel());
}

// An owner letting go of a call whose answer does not end keeps the call for that answer, which goes on with it
// once it is let go (the sanitizers see a use of a freed call).
TEST_F(StuckCallTest, AnOwnerKeepsACallWhoseAnswerDoesNotEnd)
{
    const bool gaveUp = returnsWhileTheClockMoves(gate, [&] { ServiceRequestHandler::dispose(stuck); });
    EXPECT_TRUE(gaveUp) << "the owner waited without end for an answer that does not end";
    EXPECT_NE(std::string::npos, logText().find("ServiceRequestHandler: an answer still runs, the handler is kept"));
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, caller->status);
    // The kept call is the test's to free once its answer has ended.
    EXPECT_TRUE(stuck->cancel());
    EXPECT_EQ(1, stuck->answersAfterTheGate.load());
    EXPECT_EQ(u"Quay", stuck->answeredName());
}

// A call that completes its caller's request the way the search components do.
class CallerCall : public CallerRequestHandler {
public:
    CallerCall(SessionHolder* holder, PeloxClient* client)
        : CallerRequestHandler(holder), descriptor(buildDescriptor(TestCall::FIELDS, 2))
    {
        setClient(client);
    }
    ~CallerCall() override
    {
        cancel();
        delete descriptor;
    }
    void call(Request* caller)
    {
        PeloxClient* target = startCall(caller);
        if (!target)
            return;
        MGeneric* record = new MGeneric(descriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
        record->setMGENERIC(0, makeLatLongCoordinate(descriptor->getSubDescriptor(0), 1.0, 2.0));
        record->setSTRING(1, u"harbour");
        sendCall(target, u"TestService", u"find", u"FindRequest", record);
    }
    void answer(MGeneric*) override { endCaller(getStatus(), nullptr); }

private:
    MGenericDescriptor* descriptor;
};

// The caller's listener waits for a lock that the thread deleting the call holds (a command's own lock while it
// repeats a search, say): once the answer has taken the caller's request the deletion goes on.
class HeldLockListener : public Listener {
public:
    explicit HeldLockListener(Mutex& held) : held(held) {}
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        tid = Thread::currentThreadID();
        held.lock();
        held.unlock();
        return 0;
    }
    Mutex& held;
    std::atomic<uint32_t> tid{0};
};

TEST_F(ServiceCallTest, DeletingACallWhileItsCallerWaitsForTheDeletersLockGoesOn)
{
    connect();
    answerFindsWith(u"Quay");
    Mutex held;
    HeldLockListener listener(held);
    CallerCall* caller = new CallerCall(mapPanel->sessionHolder, client);
    Request* request = new Request();
    request->setListener(&listener, true);
    held.lock();
    caller->call(request);
    const bool waiting = within5s([&] { return listener.tid.load() != 0 && blockedOnALock(listener.tid.load()); });
    // This thread stands for the deleting one, which holds the lock; the deletion runs on a thread of its own only
    // so that a deadlock fails the test instead of hanging it.
    std::atomic<bool> deleted{false};
    std::thread owner([&] {
        delete caller;
        deleted = true;
    });
    const bool wentOn = within5s([&] { return deleted.load(); });
    held.unlock();
    owner.join();
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(wentOn) << "the deletion waited for the caller's listener, which waited for the deleter's lock";
    EXPECT_EQ(ServiceRequestHandler::STATUS_ANSWERED, request->status);
    request->setListener(&listener, false);
    request->release();
}

// A call answered while its caller cancels it: the cancel has let go of the call and waits for the protocol lock
// when the answer comes, so the handler no longer takes it. The answer record is the handler's to free all the same.
TEST_F(ServiceCallTest, AnAnswerThatComesWhileTheCallIsCancelledIsFreed)
{
    connect();
    answerFindsWith(u"Quay");
    // The call and, after it, a call of the test's own wait unread until the cancel waits for the lock.
    peer->stopReading();
    Request* caller = new Request();
    call->call(caller, 1.0, 2.0);
    Request* protocol = call->pendingRequest();
    ASSERT_NE(nullptr, protocol);
    protocol->addRef();
    TestCall later(mapPanel->sessionHolder, client);
    Request* laterCaller = new Request();
    later.call(laterCaller, 3.0, 4.0);
    SessionHolder* holder = mapPanel->sessionHolder;
    holder->lock.lock();
    std::atomic<uint32_t> tid{0};
    std::thread canceller([&] {
        tid = Thread::currentThreadID();
        call->cancel();
    });
    const bool waiting = within5s([&] { return tid.load() != 0 && blockedOnALock(tid.load()); });
    peer->resumeReading();
    // Answered in order: once the later call has its answer, the cancelled call's answer has been delivered.
    const bool answered = laterCaller->waitProcessed(5000);
    holder->lock.unlock();
    canceller.join();
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(answered);
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, caller->status);
    EXPECT_EQ(nullptr, protocol->result) << "the answer record was left on the cancelled call";
    protocol->release();
    caller->release();
    laterCaller->release();
}

// A call the session dropped stays the handler's until cancel, with the session as its result: once the session is
// gone, the cancel must not take that result for an answer to free.
TEST_F(ServiceCallTest, ACallDroppedByASessionThatIsGoneIsCancelled)
{
    connect();
    service.onCall("TestService", "find", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::DROP;
        return r;
    });
    Request* caller = new Request();
    call->call(caller, 1.0, 2.0);
    ASSERT_TRUE(caller->waitProcessed(5000));
    EXPECT_EQ(ServiceRequestHandler::STATUS_DROPPED, caller->status);
    Request* protocol = call->pendingRequest();
    ASSERT_NE(nullptr, protocol);
    protocol->addRef();
    mapPanel->sessionHolder->close();
    call->cancel();
    EXPECT_EQ(1, call->done);
    EXPECT_TRUE(protocol->isProcessed());
    protocol->release();
    caller->release();
}

TEST_F(ServiceCallTest, CancelWithoutACallStillEndsIt)
{
    openClientPanel();
    makeClient(false);
    call = new TestCall(mapPanel->sessionHolder, client);
    call->cancel();
    EXPECT_EQ(1, call->done);
}

// Answers complete on the session's thread while the UI thread holds the widget tree's lock and sends further
// calls. The callers' listeners take the tree's lock on the completing thread, as the commands that show an answer
// do: no lock taken on the way from the session to a listener may be one that the UI thread's sends wait for.
class TreeListener : public Listener {
public:
    explicit TreeListener(SkinRP* tree) : tree(tree) {}
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        tree->lock();
        ++heard;
        tree->unlock();
        return 0;
    }
    SkinRP* tree;
    std::atomic<int> heard{0};
};

TEST_F(ServiceCallTest, AnswersCompleteWhileTheUiThreadHoldsTheTreeAndSends)
{
    connect();
    answerFindsWith(u"x");
    TreeListener listener(panel);
    constexpr int CALLS = 20;
    std::vector<std::unique_ptr<TestCall>> calls;
    std::vector<Request*> callers;
    for (int round = 0; round < 2; ++round) {
        const size_t first = callers.size();
        for (int i = 0; i < CALLS / 2; ++i) {
            calls.emplace_back(new TestCall(mapPanel->sessionHolder, client));
            callers.push_back(new Request());
            callers.back()->setListener(&listener, true);
        }
        // The tree's lock, then the calls' own locks and the protocol lock, while earlier answers arrive and
        // their listeners wait for the tree.
        panel->lock();
        for (size_t i = first; i < callers.size(); ++i)
            calls[i]->call(callers[i], 1.0 * static_cast<double>(i), 2.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        panel->unlock();
    }
    for (Request* caller : callers)
        EXPECT_TRUE(caller->waitProcessed(5000));
    EXPECT_TRUE(within5s([&] { return listener.heard.load() == CALLS; }));
    calls.clear();
    for (Request* caller : callers) {
        caller->setListener(&listener, false);
        caller->release();
    }
}

// The session ends (on a thread of its own) while calls wait for answers: it ends each waiting call, and the
// caller's listener waits for the tree's lock, which the UI thread holds while it cancels another call. Ending the
// calls must not hold the session's own lock, which the cancel takes.
class EnteringTreeListener : public TreeListener {
public:
    using TreeListener::TreeListener;
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override
    {
        entered = true;
        return TreeListener::notification(source, w1, w2, w3, w4, w5, w6);
    }
    std::atomic<bool> entered{false};
};

TEST_F(ServiceCallTest, TheSessionEndsItsCallsWhileTheUiThreadHoldsTheTreeAndCancels)
{
    connect();
    service.onCall("TestService", "find", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    EnteringTreeListener listener(panel);
    TestCall other(mapPanel->sessionHolder, client);
    Request* ended = new Request();
    Request* cancelled = new Request();
    ended->setListener(&listener, true);
    call->call(ended, 1.0, 2.0);
    other.call(cancelled, 3.0, 4.0);
    ASSERT_TRUE(within5s([&] { return finds().size() == 2; }));
    mapPanel->sessionHolder->lock.lock();
    Session* session = mapPanel->sessionHolder->getSession();
    mapPanel->sessionHolder->lock.unlock();
    ASSERT_NE(nullptr, session);
    panel->lock();
    std::thread stopper([session] { session->stop(); });
    const bool entered = within5s([&] { return listener.entered.load(); });
    // The UI thread's cancel runs on a thread of its own only so that a deadlock fails the test instead of
    // hanging it; the tree's lock stays with this thread meanwhile.
    std::atomic<bool> done{false};
    std::thread ui([&] {
        other.cancel();
        done = true;
    });
    const bool cancelledInTime = within5s([&] { return done.load(); });
    panel->unlock();
    stopper.join();
    ui.join();
    EXPECT_TRUE(entered) << "the session did not end the waiting call";
    EXPECT_TRUE(cancelledInTime) << "the cancel waited for the session, which waited for the tree";
    EXPECT_TRUE(ended->isProcessed());
    EXPECT_TRUE(cancelled->isProcessed());
    EXPECT_EQ(1, listener.heard.load());
    ended->setListener(&listener, false);
    ended->release();
    cancelled->release();
}

} // namespace
