/*
 * Runs the viewer binary as a child process and examines it from outside. startTessivo forks it
 * with its output going to files in a fresh folder; waitTessivo reaps it, reads those files and
 * deletes that folder, so a started process needs one wait. In between, tests can poll a file for
 * a line, find the window through the X tools, or read memory and descriptor counts from /proc.
 * The scene helpers fill the folder that serves as the run's working directory.
 */
#include "tests/support/test_support.h"

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tessivo::test {
namespace {

// Gives the command's standard output. A command that fails and one that prints nothing look
// alike, since the exit status is dropped.
std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    pclose(pipe);
    return out;
}

// The window ids of xwininfo's tree whose name is exactly title, each with its "WxH".
std::vector<std::pair<std::string, std::string>> windowsNamed(const std::string& title) {
    std::vector<std::pair<std::string, std::string>> found;
    std::istringstream tree(commandOutput("xwininfo -root -tree 2>/dev/null"));
    // The leading space and both quotes make the match exact: looking for demo passes over a
    // window titled "demo 2".
    const std::string quoted = " \"" + title + "\"";
    std::string line;
    while (std::getline(tree, line)) {
        const std::size_t id = line.find("0x");
        const std::size_t name = line.find(quoted);
        if (id == std::string::npos || name == std::string::npos) {
            continue;
        }
        // The id runs from 0x to the next space, ready to be passed to xprop.
        const std::string windowId = line.substr(id, line.find(' ', id) - id);
        // The geometry follows the class list: "  640x480+0+0  +0+0".
        const std::size_t close = line.find(')', name);
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 1));
        std::string geometry;
        rest >> geometry;
        // Cutting at the first plus sign drops the position: 640x480+0+0 becomes 640x480.
        found.emplace_back(windowId, geometry.substr(0, geometry.find('+')));
    }
    return found;
}

} // namespace

std::string tessivoBinary() {
    return std::string(TESSIVO_BINARY_DIR) + "/app/tessivo";
}

RunningProcess startTessivo(const std::string& workingDirectory, const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnvironment) {
    RunningProcess process;
    char pattern[] = "/tmp/tessivo-run-XXXXXX";
    // Every run gets its own folder, so runs side by side never share output files. On failure the
    // returned pid stays -1, which waitTessivo answers with a default result.
    const char* folder = mkdtemp(pattern);
    if (!folder) {
        return process;
    }
    process.outPath = std::string(folder) + "/stdout";
    process.errPath = std::string(folder) + "/stderr";
    const std::string binary = tessivoBinary();
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        environment.emplace_back(*e);
    }
    // No sound card is needed: the dummy audio driver, unless the caller names another one.
    std::vector<std::string> extras{"SDL_AUDIODRIVER=dummy"};
#if defined(__SANITIZE_ADDRESS__)
    // llvmpipe then draws on the viewer's own thread. Its rasterizer threads, still winding down
    // while the leak checker stops the process at exit, crashed the checker's tracer in about one
    // run in four under load ("Tracer caught signal 11"); without them, none in 16.
    extras.emplace_back("LP_NUM_THREADS=0");
#endif
    // The caller's entries go last because a later entry replaces an earlier one of the same name
    // in the loop below.
    extras.insert(extras.end(), extraEnvironment.begin(), extraEnvironment.end());
    for (const auto& extra : extras) {
        // The name keeps its equals sign, so replacing DISPLAY= leaves a variable such as
        // DISPLAY_X= alone.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        environment.push_back(extra);
    }
    // Everything the child needs is built before fork: only async-signal-safe calls follow.
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // These pointers refer into the strings of environment, which must not grow or change from
    // here until the fork.
    std::vector<char*> envp;
    for (auto& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // The close-on-exec flag is not carried over by dup2, so the viewer inherits only descriptors
    // 1 and 2 and not these originals. That also keeps openDescriptorCount free of them.
    const int outFd = open(process.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = open(process.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(workingDirectory.c_str()) != 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) {
            // _exit skips the exit handlers and stdio buffers copied from the test process, which
            // would otherwise run or be written twice. A run that never reached the viewer thus
            // shows exit code 127.
            _exit(127);
        }
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The child has its own copies; keeping these open would cost the test program two descriptors
    // per run.
    close(outFd);
    close(errFd);
    process.pid = pid;
    return process;
}

RunResult waitTessivo(RunningProcess& process, double timeoutSeconds) {
    RunResult result;
    if (process.pid <= 0) {
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        // WNOHANG makes this a poll, so the deadline can be checked every 10 ms.
        const pid_t done = waitpid(process.pid, &status, WNOHANG);
        if (done == process.pid) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(process.pid, SIGKILL);
            // After the kill a blocking wait reaps the child, leaving no zombie. Its status is
            // still decoded below, so a timed-out run normally also has signalled set, with signal
            // SIGKILL.
            waitpid(process.pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Once reaped, the pid may be reused by the system. Clearing it makes a second wait return at
    // once instead of touching another process.
    process.pid = -1;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.signal = WTERMSIG(status);
    }
    // Both files must be read before their folder is removed below.
    result.out = readTextFile(process.outPath);
    result.err = readTextFile(process.errPath);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(process.outPath).parent_path(), ignored);
    return result;
}

RunResult runTessivo(const std::string& workingDirectory, const std::vector<std::string>& args,
                     double timeoutSeconds, const std::vector<std::string>& extraEnvironment) {
    RunningProcess process = startTessivo(workingDirectory, args, extraEnvironment);
    RunResult result = waitTessivo(process, timeoutSeconds);
    // Under load the leak checker's own tracer now and then crashes while it stops the viewer at
    // exit (a few runs in a hundred). Such a run says nothing about the viewer: it runs once more.
    // A leak it reports, or any other failure, stands.
    if (result.err.find("LeakSanitizer has encountered a fatal error") != std::string::npos) {
        std::fprintf(stderr, "runTessivo: the leak checker itself failed at exit; running the viewer once more\n");
        // The first run's output folder is already gone, so the second start makes a new one. The
        // working directory is the same, with whatever the first run left in it. The second result
        // is returned as it is, even if the checker fails again.
        process = startTessivo(workingDirectory, args, extraEnvironment);
        result = waitTessivo(process, timeoutSeconds);
    }
    return result;
}

WindowInfo findWindowOfProcess(pid_t pid, const std::string& title, double timeoutSeconds) {
    WindowInfo info;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    const std::string wantedPid = "= " + std::to_string(pid);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& [id, size] : windowsNamed(title)) {
            const std::string pidLine = commandOutput("xprop -id " + id + " _NET_WM_PID 2>/dev/null");
            const std::size_t at = pidLine.find(wantedPid);
            // The number must end the output, apart from its newline. For pid 123 the text "=
            // 1234" is found but has a digit left over and is refused, while the leading "= "
            // refuses 4123.
            if (at == std::string::npos || at + wantedPid.size() < pidLine.size() - 1) {
                continue;
            }
            const std::size_t x = size.find('x');
            if (x == std::string::npos) {
                continue;
            }
            info.found = true;
            info.title = title;
            info.width = std::atoi(size.substr(0, x).c_str());
            info.height = std::atoi(size.substr(x + 1).c_str());
            return info;
        }
        // The window may not be mapped yet, or may not carry its pid yet, so the whole tree is
        // read again after a pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return info;
}

// A missing file and an empty one both give an empty string; waitForLine relies on this to notice
// that a process has gone from /proc.
std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> readLogLines(const std::string& folder) {
    std::vector<std::string> lines;
    std::istringstream in(readTextFile(folder + "/ar.log"));
    std::string line;
    // A last line without a newline still counts, and a closing newline adds no empty line.
    // Without a log the result is empty.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool writeScene(const std::string& folder, const std::string& config, const std::string& script) {
    // The script is written only if the config was. No key name is passed, so the key comes from
    // the base name of ar.dat itself.
    return writeTextFile(folder + "/config.lua", config) && writeEncipheredAsset(folder + "/ar.dat", script);
}

void copyExampleScene(const std::string& name, const std::string& folder) {
    // This overload of copy throws std::filesystem::filesystem_error on failure, for instance when
    // the example was not built.
    std::filesystem::copy(std::string(TESSIVO_BINARY_DIR) + "/examples/" + name, folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

cv::Mat readPicture(const std::string& path) {
    // IMREAD_COLOR gives three channels whatever the file holds: grey is expanded and alpha is
    // dropped.
    return cv::imread(path, cv::IMREAD_COLOR);
}

bool displayAvailable() {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none, the same as an unset one.
    return display && *display;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes after the whole match, so "aaa" holds "aa" once.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

SceneDir::SceneDir(const std::string& config, const std::string& script) {
    // A constructor cannot use ASSERT_TRUE, which returns a value, so a failed write marks the
    // test as failed but lets it go on.
    EXPECT_TRUE(writeScene(dir.path(), config, script));
}

RunResult SceneDir::run(std::vector<std::string> args, double timeoutSeconds) const {
    // args is the function's own copy, so the caller's list does not gain the flag.
    args.insert(args.begin(), "-noerrormsgboxes");
    return runTessivo(dir.path(), args, timeoutSeconds);
}

int findLine(const std::vector<std::string>& lines, const std::string& text, int from) {
    // A negative from starts at the first line, and one past the end finds nothing. Passing the
    // last hit plus one finds the next.
    for (int i = std::max(0, from); i < static_cast<int>(lines.size()); ++i) {
        if (lines[static_cast<std::size_t>(i)] == text) {
            return i;
        }
    }
    return -1;
}

bool waitForLine(const std::string& path, const std::string& line, pid_t pid, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(readTextFile(path));
        std::string text;
        while (std::getline(lines, text)) {
            if (text == line) {
                return true;
            }
        }
        // A process that has ended (or is a zombie) writes no more lines.
        const std::string state = readTextFile("/proc/" + std::to_string(pid) + "/stat");
        // The process name stands in parentheses and may itself hold spaces or a closing one, so
        // the last one is sought. In "12 (a) b) S 1" the state letter S is two places after it.
        const std::size_t close = state.rfind(')');
        if (state.empty() || (close != std::string::npos && close + 2 < state.size() &&
                              (state[close + 2] == 'Z' || state[close + 2] == 'X'))) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

long residentKiB(pid_t pid) {
    std::istringstream status(readTextFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The offset 6 skips "VmRSS:"; strtol passes over the blanks and stops before the
            // unit, so "VmRSS:   5120 kB" gives 5120. A zombie has no such line and gives -1.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

int openDescriptorCount(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
    if (error) {
        return -1;
    }
    int count = 0;
    // Asked about the calling process itself, the count includes the descriptor this iterator
    // holds open.
    for (const auto& entry : entries) {
        (void)entry;
        ++count;
    }
    return count;
}

std::string sanitizerOptionsWithoutQuarantine() {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string options = "ASAN_OPTIONS=";
    if (inherited && *inherited) {
        options += std::string(inherited) + ":";
    }
    // The sanitizer lets a later option override an earlier one, so these two go after the
    // inherited text, parted from it by a colon.
    return options + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

} // namespace tessivo::test
