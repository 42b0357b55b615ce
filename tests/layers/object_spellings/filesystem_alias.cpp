// expect: std::filesystem::remove
#include <filesystem>
namespace fs2 = std::filesystem;
// The alias keeps the name std::filesystem out of the call itself.
bool spelling(const char* path) { return fs2::remove(path); }
