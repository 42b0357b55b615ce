// Help pages are outside files: any bytes must give a title, description and
// keywords without a crash, and the page record must write as JSON.

#include "app/tools/help/HTMLPage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    HTMLPage page{kx::FileItem()};
    page.decomposeText(HTMLPage::decodePage(bytes));
    (void)page.JSONItemValue().toString();
    return 0;
}
