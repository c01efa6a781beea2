// A PulseAudio server of the test's own: a sound server without a sound card (its sink is a
// null sink, whose monitor can be recorded), in a folder of its own, reached through
// PULSE_SERVER for as long as the object lives.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace musictest {

class PulseServer {
  public:
    PulseServer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "namecard-pulse-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        folder_ = pattern;
        const std::string runtime = folder_ + "/run", home = folder_ + "/home";
        mkdir(runtime.c_str(), 0700);
        mkdir(home.c_str(), 0700);
        socket_ = runtime + "/pulse/native";
        const std::string log = folder_ + "/pulse.log";
        // Everything the child needs is made before the fork: after it, in a process that may
        // have threads, only async-signal-safe calls.
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            if (!text.starts_with("XDG_RUNTIME_DIR=") && !text.starts_with("HOME=")) {
                environment.emplace_back(text);
            }
        }
        environment.push_back("XDG_RUNTIME_DIR=" + runtime);
        environment.push_back("HOME=" + home);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::vector<std::string> arguments = {"pulseaudio",
                                              "-n",
                                              "--daemonize=no",
                                              "--exit-idle-time=-1",
                                              "--use-pid-file=no",
                                              "--load=module-null-sink sink_name=null",
                                              "--load=module-native-protocol-unix"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        // Ready once its socket is there; given up when it ends or after 20 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && !socketThere() && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (socketThere()) {
            setenv("PULSE_SERVER", address().c_str(), 1);
        }
    }

    ~PulseServer() {
        unsetenv("PULSE_SERVER");
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ready() const { return pid_ > 0 && socketThere(); }
    std::string address() const { return "unix:" + socket_; }
    // What the server printed: for a server that did not start.
    std::string log() const {
        std::ifstream in(folder_ + "/pulse.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    bool socketThere() const {
        struct stat info {};
        return !socket_.empty() && stat(socket_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    }

    std::string folder_;
    std::string socket_;
    pid_t pid_ = -1;
};

}  // namespace musictest
