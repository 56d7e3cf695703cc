// alsa-lib and libjack print every failed probe (a missing card, a server that is not running) to stderr, and
// RtMidi prints a warning from inside its constructors; the program asks quietly first and reports what it found
// in one line of its own instead.
#include "sound/sound_servers.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

namespace {

void ignore_alsa(const char*, int, const char*, int, const char*, ...) {}
void ignore_jack(const char*) {}

}  // namespace

void quiet_sound_libraries() {
    snd_lib_error_set_handler(ignore_alsa);
    jack_set_error_function(ignore_jack);
    jack_set_info_function(ignore_jack);
}

bool jack_server_running() {
    quiet_sound_libraries();
    jack_status_t status{};
    jack_client_t* client = jack_client_open("lumentrove-probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

bool alsa_sequencer_present() {
    quiet_sound_libraries();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, 0) < 0) return false;
    snd_seq_close(seq);
    return true;
}
