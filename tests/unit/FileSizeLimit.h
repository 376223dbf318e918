#pragma once
// Runs `body` in a child process whose files may not grow past `bytes`,
// as on a full card: writes past the limit fail (EFBIG) instead of
// killing the process. The child's exit status, or -1 when it could not
// run or did not exit.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace ardeno::testutil {

template <typename Body>
int RunUnderFileSizeLimit(rlim_t bytes, Body body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace ardeno::testutil
