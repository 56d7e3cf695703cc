// The list of files named on the command line.
#include "core/file_list.h"

FileList file_list;

void reset_file_list() { file_list = FileList{}; }
