// The import of the addresses the user keeps in the account on the map service's web site: asks the user, showing
// the phone's software id; connects when offline; has the panel fetch the addresses; turns them into bookmarks in
// place of those imported before; and tells the user how it went.
#pragma once

#include "mbase/String.h"
#include "peloxmc/UIRequestCommand.h"

struct AccountQuery;
class AccountPanel;

class UIMyPelox : public UIRequestCommand {
public:
    // States, with the box each shows.
    enum {
        ASK = 0,      // "MYPELOX_ASKUSER"
        FIND_ID = 1,  // "MYPELOX_DETERMINE_IMEI_FAILED" when there is no id
        REQUESTING = 2,
        RESULT = 3,   // "MYPELOX_SUCCESS" or "MYPELOX_FAILED"
        END = 4,
        CONNECTING = 5,
    };
    // result while the request runs, after a failed import.
    static constexpr int RESULT_RUNNING = -99;
    static constexpr int RESULT_FAILED = -98;
    // Posted steps, run on the UI thread outside the command's locks (both complete the command's request under
    // locks of their own): bring the client online; send the request for the addresses.
    static constexpr int KIND_CONNECT = 3;
    static constexpr int KIND_SEND = 4;
    // Most bytes of an answer read; a longer answer is a failure.
    static constexpr int MAX_ANSWER_BYTES = 262144;

    // panel and account are the same main panel's faces.
    UIMyPelox(CommandPanel* panel, AccountPanel* account);
    // Gives up the pending request.
    ~UIMyPelox() override;
    // It ends itself once the user has the outcome.
    bool deletesItself() const override { return true; }

    // Starts with the software id (findId), or with the request. The command may be gone when this returns.
    virtual void start(bool findId);
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    // "http://" + hostAndPath + "?" + the query.
    static void buildUrl(String& out, const String& hostAndPath, const AccountQuery& query);
    // Appends "appid=", "&auth=", "&action=getMyPeloxAdr" and "&l=" with their values, each value URL-encoded.
    static void buildQuery(String& out, const AccountQuery& query);
    // The account's login: Base64 of the UTF-8 form of "user|owner|password".
    static String loginValue(const AccountQuery& query);
    // The UTF-8 form of text with every byte other than letters, digits, "-", ".", "_" and "~" as "%XX".
    static String urlEncode(const String& text);

    const String& getDeviceId() const { return deviceId; }
    int getResult() const { return result; }
    const String& getFailureText() const { return failureText; }

    UIMyPelox(const UIMyPelox&) = delete;
    UIMyPelox& operator=(const UIMyPelox&) = delete;

protected:
    // Brings the client online; request learns the outcome (0: it stays offline).
    virtual void connect(Request* request);

private:
    int enter(int newState);
    int event(const MCHAR* button);
    int completed(Request* done);
    // Reads the answer from the connection done carries and imports it; then the result.
    int readAnswer(Request* done);
    int showBox(const MCHAR* key, const String* text);

    AccountPanel* account;
    int result = RESULT_RUNNING;
    String failureText;
    String deviceId;
};
