#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace ordinaryuser {

// The user an ordinary person's program runs as in these tests.
inline constexpr uid_t kUid = 65534;  // nobody
inline constexpr gid_t kGid = 65534;  // nogroup

inline bool testRunsAsRoot() {
    return ::getuid() == 0;
}

// Runs `body` in a forked child as an ordinary user: root bypasses every file mode, so a test
// of modes run as root proves nothing. A test run as root gets a child whose effective user and
// group are nobody's (the real and saved ones stay root's, so AsRoot can act as the machine's
// administrator for a moment); one run as an ordinary user already runs the body as it is. The
// body's gtest failures are printed by the child and fail the test.
inline void run(const std::function<void()>& body) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (testRunsAsRoot() && (::setgroups(0, nullptr) != 0 || ::setresgid(-1, kGid, -1) != 0 ||
                                 ::setresuid(-1, kUid, -1) != 0)) {
            std::fprintf(stderr, "could not become an ordinary user\n");
            ::_exit(2);
        }
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the ordinary user's part failed (above)";
}

// The calling thread as an ordinary user for the object's life, in a process that stays as it
// is: for the tests of the window, which cannot fork once Qt runs. The kernel keeps the
// credentials of each thread, and only the C library's wrappers change every thread of a
// process, so the raw system calls change this one thread alone; its real and saved users stay
// root's, so AsRootHere can act as the machine's administrator for a moment, and the end of the
// object goes back to root. Run as an ordinary user already, it changes nothing.
class ThisThread {
  public:
    ThisThread() {
        if (!testRunsAsRoot()) {
            return;
        }
        groups_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
        ::getgroups(static_cast<int>(groups_.size()), groups_.data());
        dropped_ = ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
                   ::syscall(SYS_setresgid, -1, kGid, -1) == 0 &&
                   ::syscall(SYS_setresuid, -1, kUid, -1) == 0;
        EXPECT_TRUE(dropped_) << "could not become an ordinary user";
    }
    ~ThisThread() {
        if (testRunsAsRoot()) {
            ::syscall(SYS_setresuid, -1, 0, -1);
            ::syscall(SYS_setresgid, -1, 0, -1);
            ::syscall(SYS_setgroups, groups_.size(), groups_.data());
        }
    }
    ThisThread(const ThisThread&) = delete;
    ThisThread& operator=(const ThisThread&) = delete;

    // Does `action` as root, then goes back to the ordinary user. Only for tests run as root.
    void AsRootHere(const std::function<void()>& action) {
        ASSERT_EQ(::syscall(SYS_setresuid, -1, 0, -1), 0);
        ASSERT_EQ(::syscall(SYS_setresgid, -1, 0, -1), 0);
        action();
        ASSERT_EQ(::syscall(SYS_setresgid, -1, kGid, -1), 0);
        ASSERT_EQ(::syscall(SYS_setresuid, -1, kUid, -1), 0);
    }

  private:
    std::vector<gid_t> groups_;
    bool dropped_ = false;
};

// A user of an office that shares its cards through a group, as the package's users are
// members of the group dalvek: a user and a group of its own, and the shared group besides.
struct Member {
    uid_t uid;
    gid_t gid;
    gid_t shared;
};

// Makes this process `member` for good: real, effective and saved user and group, and the shared
// group as its only other one. Only for tests run as root; false when it cannot.
inline bool become(const Member& member) {
    return ::setgroups(1, &member.shared) == 0 &&
           ::setresgid(member.gid, member.gid, member.gid) == 0 &&
           ::setresuid(member.uid, member.uid, member.uid) == 0;
}

// Runs `body` in a forked child that is `member` (see become). Only for tests run as root. The
// body's gtest failures are printed by the child and fail the test.
inline void runAs(const Member& member, const std::function<void()>& body) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!become(member)) {
            std::fprintf(stderr, "could not become user %u\n", static_cast<unsigned>(member.uid));
            ::_exit(2);
        }
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "user " << member.uid << "'s part failed (above)";
}

// Inside run(): does `action` as root, then goes back to the ordinary user. Only for tests run
// as root (see testRunsAsRoot).
inline void AsRoot(const std::function<void()>& action) {
    ASSERT_EQ(::setresuid(-1, 0, -1), 0);
    ASSERT_EQ(::setresgid(-1, 0, -1), 0);
    action();
    ASSERT_EQ(::setresgid(-1, kGid, -1), 0);
    ASSERT_EQ(::setresuid(-1, kUid, -1), 0);
}

}  // namespace ordinaryuser
