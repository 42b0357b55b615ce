// expect: std::ofstream
#include <fstream>
void spelling(const char* path) { std::ofstream(path) << "x"; }
