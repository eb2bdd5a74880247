// The host's codes, the one list of them: result-buffer type codes, the statuses of host
// calls and handlers, and the application messages with their answers. The plug-in's
// declarations (host/ads.h) and the substitute host both take them from here; they are the
// same in every release.
#pragma once

// ---- Result-buffer type codes ----------------------------------------------------------

enum : short {
    RTREAL = 5001,
    RTPOINT = 5002, // 2D point
    RTSHORT = 5003,
    RTSTR = 5005,
    RTENAME = 5006,
    RTPICKS = 5007, // selection set
    RT3DPOINT = 5009,
    RTLONG = 5010,
    RTLB = 5016,
    RTLE = 5017,
    RTDOTE = 5018,
    RTNIL = 5019,
    RTT = 5021,
};

// ---- Statuses --------------------------------------------------------------------------

enum : int {
    RTNORM = 5100,   // a host call succeeded
    RTERROR = -5001, // a host call failed; a handler's failure without a report of its own
    RTCAN = -5002,   // the user asked to cancel
    RSRSLT = 1,      // a handler set its result
    RSERR = 3,       // a handler failed
};

// ---- Application messages and the entry point's answers --------------------------------

namespace AcRx {
enum AppMsgCode {
    kNullMsg = 0,
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
    kLoadDwgMsg = 3,
    kUnloadDwgMsg = 4,
    kInvkSubrMsg = 5,
    kCfgMsg = 6,
    kEndMsg = 7,
};
enum AppRetCode {
    kRetOK = 0,
    kRetError = 3,
};
} // namespace AcRx
