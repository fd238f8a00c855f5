// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/jack_server.h"

#include <jack/midiport.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ruvo::test {

namespace {

// Handed to libjack below as both its error and info function, so the library prints nothing into
// the test log.
void quiet(const char*)
{
}

// A client on the current server, or null.
jack_client_t* openClient(const std::string& name)
{
    jack_status_t status{};
    // With JackNoStartServer the open fails instead of launching a server when none answers; the
    // status is dropped, so callers see only null.
    return jack_client_open(name.c_str(), JackNoStartServer, &status);
}

}  // namespace

JackServer::JackServer()
{
    // Waits while another test program has a server (see the header). Not
    // inherited by jackd, so a server left behind holds nothing.
    lock_ = open("/dev/shm/ruvo-jack-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Retries the blocking flock when a signal interrupts it; if the lock file cannot be opened,
    // the server starts without the lock.
    if (lock_ >= 0)
        while (flock(lock_, LOCK_EX) != 0 && errno == EINTR) {
        }
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    // The counter keeps names apart for servers made one after another in one process, the pid
    // across processes: the second object in process 4242 is "ruvo-test-4242-2".
    static int counter = 0;
    name_ = "ruvo-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    if (const char* old = std::getenv("JACK_DEFAULT_SERVER")) {
        hadServer_ = true;
        oldServer_ = old;
    }
    // Set before the fork so that the probe below, and every later client of this process, reaches
    // this server by name.
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);

    pid_ = fork();
    if (pid_ == 0) {
        // The server's output would only clutter the test log.
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        const std::string rate = std::to_string(kRate), period = std::to_string(kPeriod);
        // Synchronous, with a long client timeout: on a loaded machine a
        // client late for its cycle delays the cycle instead of losing a
        // block or being thrown out of the graph.
        execlp("jackd", "jackd", "--no-realtime", "--sync", "-t", "20000", "-n", name_.c_str(), "-d", "dummy",
               "-r", rate.c_str(), "-p", period.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails; the parent reads 127 as jackd missing. _exit skips the
        // parent's atexit handlers and stdio buffers copied into the child.
        _exit(127);
    }
    if (pid_ < 0) {
        whyNot_ = "cannot fork for jackd";
        return;
    }
    // Every 50 ms, first checks whether jackd has died, then tries a probe client, giving about
    // 200 tries in 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped, so pid_ is cleared: running() is false and the
            // destructor will not signal a pid that may be reused.
            pid_ = -1;
            whyNot_ = WIFEXITED(status) && WEXITSTATUS(status) == 127
                          ? "jackd is not installed (Debian package jackd2)"
                          : "jackd exited at start (status " + std::to_string(status) + ")";
            return;
        }
        if (jack_client_t* probe = openClient("ruvo-test-probe")) {
            jack_client_close(probe);
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    whyNot_ = "jackd did not answer within 10 s";
}

JackServer::~JackServer()
{
    // A server that never answered keeps its pid and is still stopped here.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Polls every 20 ms for up to 5 s after SIGTERM, then kills and reaps with a blocking wait
        // so no zombie is left.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (hadServer_)
        setenv("JACK_DEFAULT_SERVER", oldServer_.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
    // Closed only after jackd is gone, so the next test program starts its server after this one
    // has stopped.
    if (lock_ >= 0)
        close(lock_);  // releases the lock
}

// --- MIDI loop -------------------------------------------------------------------

JackMidiLoop::JackMidiLoop(const std::string& clientName)
{
    client_ = openClient(clientName);
    if (!client_)
        return;
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Any failed step closes the client, leaving ok() false.
    if (!in_ || !out_ || jack_set_process_callback(client_, &JackMidiLoop::process, this) != 0
        || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackMidiLoop::~JackMidiLoop()
{
    if (client_)
        jack_client_close(client_);
}

// Runs on JACK's process thread once per cycle.
int JackMidiLoop::process(jack_nframes_t frames, void* self)
{
    auto* loop = static_cast<JackMidiLoop*>(self);
    void* in = jack_port_get_buffer(loop->in_, frames);
    void* out = jack_port_get_buffer(loop->out_, frames);
    // The output buffer is cleared each cycle before writing, as JACK MIDI requires.
    jack_midi_clear_buffer(out);
    const jack_nframes_t count = jack_midi_get_event_count(in);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        // Each event keeps its frame offset, so it leaves at the same point of the same cycle it
        // arrived in.
        if (jack_midi_event_get(&event, in, i) == 0)
            jack_midi_event_write(out, event.time, event.buffer, event.size);
    }
    return 0;
}

// --- Audio loop ------------------------------------------------------------------

JackAudioLoop::JackAudioLoop(const std::string& clientName, std::vector<float> play, std::size_t keepFrames)
    : play_(std::move(play)), keep_(keepFrames * 2, 0.0f)
{
    client_ = openClient(clientName);
    if (!client_)
        return;
    for (int c = 0; c < 2; ++c) {
        in_[c] = jack_port_register(client_, ("in_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                    JackPortIsInput, 0);
        out_[c] = jack_port_register(client_, ("out_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                     JackPortIsOutput, 0);
    }
    if (!in_[0] || !in_[1] || !out_[0] || !out_[1]
        || jack_set_process_callback(client_, &JackAudioLoop::process, this) != 0 || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackAudioLoop::~JackAudioLoop()
{
    if (client_)
        jack_client_close(client_);
}

std::vector<float> JackAudioLoop::received() const
{
    // Copies only the filled prefix: with 300 frames kept, 600 interleaved floats.
    return std::vector<float>(keep_.begin(), keep_.begin() + static_cast<std::ptrdiff_t>(2 * kept_.load()));
}

int JackAudioLoop::process(jack_nframes_t frames, void* self)
{
    auto* loop = static_cast<JackAudioLoop*>(self);
    const auto* in0 = static_cast<const float*>(jack_port_get_buffer(loop->in_[0], frames));
    const auto* in1 = static_cast<const float*>(jack_port_get_buffer(loop->in_[1], frames));
    auto* out0 = static_cast<float*>(jack_port_get_buffer(loop->out_[0], frames));
    auto* out1 = static_cast<float*>(jack_port_get_buffer(loop->out_[1], frames));
    // Loaded once and stored once after the loop; the atomic store publishes the samples written
    // before it to a reader that loads the count.
    std::size_t kept = loop->kept_.load();
    const std::size_t capacity = loop->keep_.size() / 2;
    for (jack_nframes_t i = 0; i < frames; ++i) {
        // Once keepFrames frames are kept, later input is dropped.
        if (kept < capacity) {
            loop->keep_[2 * kept] = in0[i];
            loop->keep_[2 * kept + 1] = in1[i];
            ++kept;
        }
        // At least one whole frame is needed; played_ wraps over size/2 frames, so 6 floats play
        // frames 0, 1, 2, 0, ... and an odd trailing float is never played.
        if (loop->play_.size() >= 2) {
            const std::size_t p = loop->played_;
            out0[i] = loop->play_[2 * p];
            out1[i] = loop->play_[2 * p + 1];
            loop->played_ = (p + 1) % (loop->play_.size() / 2);
        } else {
            out0[i] = out1[i] = 0.0f;
        }
    }
    loop->kept_.store(kept);
    return 0;
}

}  // namespace ruvo::test
