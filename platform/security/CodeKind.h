// What kind of code sits at a path, as the signer, the validator and the
// ticket reader all name it: a Mach-O file (thin or universal), a bundle, a
// disk image, or any other file, whose signature lives in extended
// attributes. A bundle comes in one of three shapes.
#pragma once

namespace kx::codesign {

enum class CodeKind { MachO, Bundle, DiskImage, Generic };

// An app-like bundle (Contents/Info.plist, Contents/MacOS/<executable>), a
// versioned framework (Versions/Current/…) or a shallow bundle (Info.plist
// at its root).
enum class BundleShape { None, AppLike, Framework, Shallow };

} // namespace kx::codesign
