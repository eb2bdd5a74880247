// Result-buffer records in the two layouts the host serves: the value right after the type
// code for releases 13 and 14 (2-byte packing), on its natural boundary for 2000. Checked
// against the plug-in's own declaration of each release in rxlink.cpp.
#pragma once

#include <cstdint>

namespace lisphost {

union RecordValue {
    double rreal;
    double rpoint[3];
    short rint;
    char* rstring;
    std::int32_t rlname[2];
    std::int32_t rlong;
};

#pragma pack(push, 2)
struct AdsRecord {
    AdsRecord* rbnext;
    short restype;
    RecordValue resval;
};
#pragma pack(pop)

struct AcedRecord {
    AcedRecord* rbnext;
    short restype;
    RecordValue resval;
};

// Values the plug-in's interface has no code for reach it under type codes of the host's own.
constexpr short hostSymbolType = 5030, hostFunctionType = 5031;

} // namespace lisphost
