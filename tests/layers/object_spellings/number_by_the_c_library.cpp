// expect number: strtod
// std::stod reads through the C library's strtod, which takes "12abc" as 12.
#include <string>
double spelling(const std::string& text) { return std::stod(text); }
