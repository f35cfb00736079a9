#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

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
