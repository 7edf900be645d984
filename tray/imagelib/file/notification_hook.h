#pragma once
// The notification hook through which a reader asks its caller a question
// while Open runs (on the thread that called Open). Without a hook the
// default answer applies.
namespace corv {

class ZellFile;

// hook(image object, code, argument, result pointer) -> answer.
using ZellHook = int (*)(ZellFile* image, int code, void* argument, void* result);

// Multi-session image: argument = the image's raw byte stream (ZellRAWFile*),
// result = int* session to present, preset to the default. Nonzero answer =
// cancel: the reader sets the cancelled flag and Open fails.
inline constexpr int kHookChooseSession = 1;
// A further DAA volume file cannot be opened: argument and result = the
// 1024-byte buffer with the missing name. 0 = the buffer holds another name
// to try; nonzero = give up.
inline constexpr int kHookMissingVolume = 50;
// Password-protected UIF image: argument = failed attempts so far (0..2),
// result = none; the hook fills the password buffer given as hook data.
inline constexpr int kHookPassword = 100;

}  // namespace corv
