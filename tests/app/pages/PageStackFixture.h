// Rows and pages shown in a stack view the width of the document window's
// settings area, with the kept stock pictures forgotten after each test.
#pragma once

#include "tests/app/controls/views/StackViewFixture.h"

#include "app/core/services/icons.h"

namespace kxtest {

class PageStackTest : public StackViewTest {
protected:
    void SetUp() override
    {
        StackViewTest::SetUp();
        makeView(578, 400);
        show();
    }
    void TearDown() override
    {
        StackViewTest::TearDown();
        icons::forgetKeptPicturesForTesting();
    }
};

} // namespace kxtest
