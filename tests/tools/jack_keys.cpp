// A MIDI keyboard for the end-to-end tests: a JACK client with one MIDI output port "out" that sends what it
// reads on standard input, one message a line as decimal bytes ("144 60 100" is note-on 60). "quit" ends it.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

jack_port_t* gPort = nullptr;
jack_ringbuffer_t* gQueue = nullptr;

int process(jack_nframes_t frames, void*) {
    void* buf = jack_port_get_buffer(gPort, frames);
    jack_midi_clear_buffer(buf);
    unsigned char msg[4];
    while (jack_ringbuffer_read_space(gQueue) >= sizeof msg) {
        jack_ringbuffer_read(gQueue, reinterpret_cast<char*>(msg), sizeof msg);
        jack_midi_event_write(buf, 0, msg + 1, msg[0]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "keys";
    jack_client_t* client = jack_client_open(name, JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    gQueue = jack_ringbuffer_create(4096);
    gPort = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, nullptr);
    if (!gPort || jack_activate(client) != 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        std::istringstream in(line);
        unsigned char msg[4] = {0, 0, 0, 0};
        int v = 0;
        while (msg[0] < 3 && in >> v) msg[++msg[0]] = static_cast<unsigned char>(v);
        if (msg[0] > 0) jack_ringbuffer_write(gQueue, reinterpret_cast<const char*>(msg), sizeof msg);
        std::printf("sent\n");
        std::fflush(stdout);
    }
    jack_deactivate(client);
    jack_client_close(client);
    jack_ringbuffer_free(gQueue);
    return 0;
}
