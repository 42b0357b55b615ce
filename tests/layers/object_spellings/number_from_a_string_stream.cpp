// expect number: std::istream >> a number
// The stream takes the leading number and leaves the rest unread.
#include <sstream>
#include <string>
double spelling(const std::string& text)
{
    std::istringstream in(text);
    double number = 0;
    in >> number;
    return number;
}
