#pragma once
// Handing a file named on the command line to the running instance (the install-file request).
//
// The protocol, between the sender (a second start of the program) and the receiver (the
// running instance's desktop window: class "ZelmoObjectWindow", empty title):
//  1. The sender resolves the path to an absolute one, and refuses it when it is not UTF-8 or
//     longer than kMaxHandoverPathUnits UTF-16 units (it is never cut to another file).
//  2. It makes a window of its own and stores the path there in the property
//     kInstallFilePathProperty (type UTF8_STRING, format 8, no terminating zero).
//  3. It sends the receiver's window a ClientMessage of type kInstallFileRequestMessage,
//     format 32: l[0] = kInstallFileRequestWParam, l[1] = kInstallFileRequestId, l[2] = the
//     sender's window, l[3] = the property's atom, l[4] = 0.
//  4. The receiver reads and deletes the property (ReceiveInstallFileRequest does this),
//     validates the path (ValidateReceivedPath) and answers the sender's window with a
//     ClientMessage of type kInstallFileAckMessage, format 32: l[0] = 1 when it took the path,
//     0 when it refused it. Only then does it act on the path.
//  5. The sender waits at most the given time for the answer, and gives up at once when the
//     receiver's window goes away. A sender that is gone before the receiver reads is
//     ignored: its window and property no longer exist.
#include <string>

struct _XDisplay;

namespace platform {

inline constexpr const char* kDesktopWindowClass = "ZelmoObjectWindow";
inline constexpr const char* kInstallFileRequestMessage = "_GLIMMERONS_INSTALL_FILE_REQUEST";
inline constexpr const char* kInstallFileAckMessage = "_GLIMMERONS_INSTALL_FILE_ACK";
inline constexpr const char* kInstallFilePathProperty = "_GLIMMERONS_INSTALL_FILE_PATH";
inline constexpr long kInstallFileRequestWParam = 553311;
inline constexpr long kInstallFileRequestId = 32891;
inline constexpr int kMaxHandoverPathUnits = 1023;
inline constexpr int kHandoverAnswerTimeoutMs = 5000;

enum class HandoverResult {
    kDelivered,     // the receiver took the path
    kNoReceiver,    // no window of the class with an empty title (engine stopped): dropped
    kPathRejected,  // not handed over: not UTF-8 or too long (see the problem text)
    kRefused,       // the receiver answered that the path is not acceptable
    kNoAnswer,      // no answer in time, or the receiver went away
    kNoDisplay,
};

// The file's absolute path: its real path when it exists, else the path resolved against the
// working directory.
std::string AbsolutePath(const std::string& path);

// Sends the install-file request for path to the running instance on $DISPLAY and waits for
// the answer. *problem receives a sentence for the user when the result is kPathRejected.
HandoverResult SendInstallFileRequest(const std::string& path, int answerTimeoutMs,
                                      std::string* problem);

// What a received path must be: absolute, valid UTF-8 without zero bytes, at most
// kMaxHandoverPathUnits UTF-16 units, and the name of an existing regular file.
// False with a reason when it is not.
bool ValidateReceivedPath(const std::string& path, std::string* problem);

// For the receiver's window: true when a ClientMessage of this type and data is an
// install-file request.
bool IsInstallFileRequest(_XDisplay* display, unsigned long messageType, const long data[5]);

// Reads the path of a request from its sender, validates it and answers the sender. True with
// the path when it was taken; false with the reason when it was refused or unreadable. The
// sender may be gone by now: the display's error handler must ignore errors (the window
// layer's handler does for its connections).
bool ReceiveInstallFileRequest(_XDisplay* display, const long data[5], std::string* path,
                               std::string* problem);

}  // namespace platform
