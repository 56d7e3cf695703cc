// Recognising an analysis file's type from its opening words.
#pragma once

#include "formats/tokens.h"

enum FileType : int {
    kTypeUnknown = -1,
    kTypeLisp = 0,
    kTypeSdifTrc = 1,
    kTypeSdifHrm = 2,
    kTypeSdifFq0 = 3,
    kTypeSpearPartials = 4,
    kTypeSpearFrames = 5,
};

// Reads the first words and returns the type code, printing the words it recognises along the way.
int detect_filetype(const TokenStream& ts);
