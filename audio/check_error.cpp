// Set-up failures of sound and MIDI end the program with the operation that failed and the server's reason.
#include "audio/check_error.h"

#include "core/console.h"

void CheckError(const UnitStatus& status, const char* operation) {
    if (status) return;
    con.printf("Error: %s (%s)\n", operation, status.text.c_str());
    leave(1);
}

void require_output_unit() {
    if (find_output_unit()) return;
    con.line("can't get output unit");
    leave(-1);
}
