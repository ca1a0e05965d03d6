// test-labels: threads
// The device folder's instance lock against real processes: a lock another process holds is knocked on and not
// taken; once its holder is killed (SIGKILL) the lock is free; a knock on a lock this process holds is heard; the
// lock file is the user's, never made through a link, and stays when the lock goes.
#include "platform/os/InstanceLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "support/DeviceRootScope.h"
#include "support/Within.h"

extern char** environ;

namespace {

// A process of the host that holds the lock file with flock(1) until it is killed; the command it runs holds nothing
// and goes with it (a process group of their own). It says so in a file beside.
class FlockHolder {
public:
    FlockHolder(const std::string& lockFile, const std::string& readyFile)
    {
        const std::string script =
            "exec flock -n -o '" + lockFile + "' sh -c 'touch \"" + readyFile + "\"; exec sleep 300'";
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~FlockHolder() { kill(); }
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    pid_t pid = -1;
};

std::atomic<int> knocks{0};
std::string knockedName;

void countKnock(const std::string& name)
{
    knockedName = name;
    knocks.fetch_add(1);
}

class InstanceLockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        plat::setKnockHandler(nullptr);
        plat::releaseInstances();
        knocks = 0;
    }

    static bool exists(const std::string& path)
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0;
    }
    static int64_t changed(const std::string& path)
    {
        struct stat st {};
        stat(path.c_str(), &st);
        return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }

    DeviceRootScope root;
};

TEST_F(InstanceLockTest, AClaimMakesTheUsersLockFileAndHoldsIt)
{
    EXPECT_EQ(plat::InstanceClaim::CLAIMED, plat::claimInstance("Ostrel", true));
    EXPECT_EQ(plat::InstanceClaim::CLAIMED, plat::claimInstance("Ostrel", true)) << "held from before";
    struct stat st {};
    ASSERT_EQ(0, lstat(root.file("Ostrel.lock").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // Another process cannot take it while this one holds it; once let go, it can, and the file stays.
    const std::string probe = "flock -n '" + root.file("Ostrel.lock") + "' true";
    EXPECT_NE(0, std::system(probe.c_str()));
    plat::releaseInstances();
    EXPECT_EQ(0, std::system(probe.c_str()));
    EXPECT_TRUE(exists(root.file("Ostrel.lock")));
}

// The holder is knocked on (the file's times change), and killed it never blocks a start.
TEST_F(InstanceLockTest, ALockHeldElsewhereIsKnockedOnAndFreeOnceItsHolderIsKilled)
{
    root.write("Ostrel.lock", "");
    const std::string lock = root.file("Ostrel.lock");
    FlockHolder holder(lock, root.file("ready"));
    ASSERT_TRUE(within5s([&] { return exists(root.file("ready")); }));
    const int64_t before = changed(lock);
    // The file's times have a coarse clock: the knock is seen against an older time.
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, lock.c_str(), old, 0));
    ASSERT_NE(before, changed(lock));
    EXPECT_EQ(plat::InstanceClaim::HELD_ELSEWHERE, plat::claimInstance("Ostrel", false));
    EXPECT_EQ(1000000000000LL, changed(lock)) << "no knock when none is asked for";
    EXPECT_EQ(plat::InstanceClaim::HELD_ELSEWHERE, plat::claimInstance("Ostrel", true));
    EXPECT_GT(changed(lock), 1000000000000LL) << "knocked";
    holder.kill();
    EXPECT_EQ(plat::InstanceClaim::CLAIMED, plat::claimInstance("Ostrel", true));
}

TEST_F(InstanceLockTest, AKnockOnAHeldLockIsHeard)
{
    plat::setKnockHandler(&countKnock);
    ASSERT_EQ(plat::InstanceClaim::CLAIMED, plat::claimInstance("Ostrel", true));
    const std::string knock = "touch '" + root.file("Ostrel.lock") + "'";
    ASSERT_EQ(0, std::system(knock.c_str()));
    EXPECT_TRUE(within5s([] { return knocks.load() >= 1; }));
    EXPECT_EQ("Ostrel", knockedName);
    // Released, the lock hears nothing any more.
    plat::releaseInstances();
    const int heard = knocks.load();
    ASSERT_EQ(0, std::system(knock.c_str()));
    EXPECT_EQ(heard, knocks.load());
}

// A link in the lock file's place is not followed (its target stays as it was), and a name that is no plain name
// makes no file.
TEST_F(InstanceLockTest, ALinkOrABadNameLeavesTheLockUnavailable)
{
    const std::string target = root.write("elsewhere.txt", "keep");
    ASSERT_EQ(0, symlink(target.c_str(), root.file("Ostrel.lock").c_str()));
    EXPECT_EQ(plat::InstanceClaim::UNAVAILABLE, plat::claimInstance("Ostrel", true));
    EXPECT_EQ("keep", root.read("elsewhere.txt"));
    ASSERT_EQ(0, symlink(root.file("missing.txt").c_str(), root.file("Dangling.lock").c_str()));
    EXPECT_EQ(plat::InstanceClaim::UNAVAILABLE, plat::claimInstance("Dangling", true));
    EXPECT_FALSE(exists(root.file("missing.txt")));
    ASSERT_EQ(0, mkdir(root.file("Folder.lock").c_str(), 0700));
    EXPECT_EQ(plat::InstanceClaim::UNAVAILABLE, plat::claimInstance("Folder", true));
    for (const char* name : {"", "../Ostrel", "a/b", "Ostrel.x"})
        EXPECT_EQ(plat::InstanceClaim::UNAVAILABLE, plat::claimInstance(name, true)) << name;
    EXPECT_FALSE(exists(root.file("../Ostrel.lock")));
}

} // namespace
