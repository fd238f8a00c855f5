// SPDX-License-Identifier: GPL-3.0-or-later
// A private JACK server for tests: `jackd --no-realtime` on its dummy
// backend (no sound card, no kernel sequencer needed) under a server name of
// its own, started by the test and stopped when the object goes. While it
// runs, JACK_DEFAULT_SERVER names it, so every JACK client of the process
// (the program's and the test's) talks to it; JACK_NO_START_SERVER keeps
// clients from starting any other.
//
// One private server at a time on the machine: libjack names a client's
// notification socket after the client alone (/dev/shm/jack_<client>_<uid>_0,
// whatever its server), so clients of the same name in two test programs
// running at once ("RUVO", "ruvo_midi_loop", ...) would take over each
// other's sockets although their servers differ: a client then fails to
// open, its server stalls a cycle for the whole client timeout, or a client
// reads another server's notifications. The server object holds an exclusive
// lock on a file in /dev/shm from before jackd starts until it has stopped.
//
// Loop-back clients stand in for the hardware at the other end:
// - JackMidiLoop: a client with a MIDI input port "in" and a MIDI output
//   port "out" that copies every event from one to the other, in order, in
//   the same cycle;
// - JackAudioLoop: a client with two audio input ports ("in_1", "in_2") that
//   keeps what arrives, and two audio output ports ("out_1", "out_2") that
//   play a given stereo signal over and over from activation (silence when
//   it is empty).
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ruvo::test {

class JackServer
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kPeriod = 256;

    // Starts the server and waits until a client can connect (up to 10 s).
    JackServer();
    ~JackServer();  // stops the server, restores the environment
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool running() const { return pid_ > 0 && ready_; }
    // Why the server is not running ("" when it is).
    const std::string& whyNot() const { return whyNot_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::string whyNot_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string oldServer_;
    bool hadServer_ = false;
    int lock_ = -1;  // the machine-wide lock's file, held while this object lives
};

class JackMidiLoop
{
public:
    explicit JackMidiLoop(const std::string& clientName);
    ~JackMidiLoop();
    bool ok() const { return client_ != nullptr; }

private:
    static int process(jack_nframes_t frames, void* self);
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
};

class JackAudioLoop
{
public:
    // `play`: interleaved stereo floats played on out_1/out_2, repeated.
    // `keepFrames`: how many frames of in_1/in_2 are kept.
    JackAudioLoop(const std::string& clientName, std::vector<float> play, std::size_t keepFrames);
    ~JackAudioLoop();
    bool ok() const { return client_ != nullptr; }
    // Frames kept so far (up to keepFrames), and the kept stereo frames,
    // interleaved; read after `frames()` has stopped growing or the
    // client's inputs are disconnected.
    std::size_t frames() const { return kept_.load(); }
    std::vector<float> received() const;

private:
    static int process(jack_nframes_t frames, void* self);
    jack_client_t* client_ = nullptr;
    jack_port_t* in_[2] = {};
    jack_port_t* out_[2] = {};
    std::vector<float> play_;
    std::size_t played_ = 0;  // process thread
    std::vector<float> keep_;
    std::atomic<std::size_t> kept_{0};
};

}  // namespace ruvo::test
