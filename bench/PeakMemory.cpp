// Runs a program and tells the most memory it held at once:
//   peak_memory PROGRAM ARG...
// runs PROGRAM with its arguments as a child of this small process and exits with its status,
// after writing its peak resident set in KiB (ru_maxrss), as decimal digits, to file descriptor 3.
// A program started from a large one inherits that one's peak in its own ru_maxrss (Linux keeps
// the peak of the memory a process had before exec); started from here, the inherited part is
// this program's own, well under 2 MiB.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 125;
    const pid_t child = fork();
    if (child < 0) return 126;
    if (child == 0) {
        close(3);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 126;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%ld", usage.ru_maxrss);
    if (write(3, text, static_cast<size_t>(length)) != length) return 126;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
