#pragma once
// Recognises the containers the daemon mounts in place by decoding them: a
// UDIF image (extension "dmg", compared without regard to case, and a "koly"
// trailer whose forks lie inside the file) and a DAA image (its first 16
// bytes hold "DAA" or "DAA VOL", whatever the extension).
namespace ondrel {

enum class DecodedImageKind { kNone, kUdif, kDaa };

DecodedImageKind probe_decoded_image(const char* path);

}  // namespace ondrel
