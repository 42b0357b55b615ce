// Where the certificate row puts its controls collapsed and expanded, the
// switch between the two states, and the detail line kept in place while the
// row is resized.
#include "app/document/identity/ncdCertificateRow.h"

#include "app/controls/small/TWDisclosureTriangle.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRightMargin = 20;
constexpr int kSummaryToExpiry = 12;
constexpr int kAfterKeychainCaption = 6;
constexpr double kSmallestGap = 6;
constexpr int kBelowLastLine = 4;

int rightOf(const kx::ui::Control& control) { return control.left() + control.width(); }
int bottomOf(const kx::ui::Control& control) { return control.top() + control.height(); }

} // namespace

double ncdCertificateRow::rawGap() const
{
    const double lineWidth = mTLabel->width() + kAfterKeychainCaption + mKeychainLabel->width() + mExpiryDate->width();
    const double freeRoom = std::trunc(double(width() - kRightMargin) - rightOf(*mSerialNumber));
    return (freeRoom - lineWidth) / 2;
}

void ncdCertificateRow::placeDetailLine(double g)
{
    mTLabel->setLeft(std::trunc(rightOf(*mSerialNumber) + g));
    mKeychainLabel->setLeft(std::trunc(double(rightOf(*mTLabel) + kAfterKeychainCaption)));
    mExpiryDate->setTop(mKeychainLabel->top());
    mExpiryDate->setLeft(std::trunc(rightOf(*mKeychainLabel) + g));
}

void ncdCertificateRow::updateLayout()
{
    fitWidths();
    mErrorMessage->setVisible(!mErrorMessage->text().isEmpty());
    if (collapsed()) {
        mExpiryDate->setTop(mSubjectSummary->top() + 2);
        mExpiryDate->setLeft(width() - mExpiryDate->width() - kRightMargin);
        mExpiryDate->setLocks(false, true, true, false);
        mSubjectSummary->setWidth((mExpiryDate->left() - kSummaryToExpiry) - mSubjectSummary->left());
        mSubjectSummary->setText(summaryShort);
        mActionButton->setVisible(false);
    } else {
        const double g = rawGap();
        const bool errorShown = mErrorMessage->visible();
        mPurpose->setTop(errorShown ? 43 : 25);
        mSerialNumber->setTop(errorShown ? 61 : 43);
        mAuthorityInfo->setTop(errorShown ? 79 : 61);
        mTLabel->setTop(mSerialNumber->top());
        mKeychainLabel->setTop(mSerialNumber->top());
        // The expiry date is a child of the row, the serial number of the
        // canvas; both frames are in the row's coordinates.
        placeDetailLine(g);
        mExpiryDate->setLocks(true, true, false, false);
        if (actionButtonValue > 0) {
            mActionButton->setVisible(true);
            mActionButton->setTop(mSubjectSummary->top() + 1);
            mSubjectSummary->setWidth((width() - mActionButton->width() - 32) - mSubjectSummary->left());
        } else {
            mSubjectSummary->setWidth((width() - kRightMargin) - mSubjectSummary->left());
        }
        mSubjectSummary->setText(summaryLong);
    }
    mCanvas->setVisible(!collapsed());
    mErrorMessage->setVisible(!mErrorMessage->text().isEmpty());
    updateCertInfoLayout();
}

void ncdCertificateRow::updateCertInfoLayout()
{
    if (collapsed())
        return;
    placeDetailLine(std::max(rawGap(), kSmallestGap));
}

void ncdCertificateRow::Event_collapsedChanged(bool collapsedNow)
{
    updateLayout();
    const bool wasUpdating = updating;
    updating = true;
    mTriangle->setValue(!collapsed());
    updating = wasUpdating;
    setHeight(collapsed() ? bottomOf(*mSubjectSummary) + kBelowLastLine : bottomOf(*mAuthorityInfo) + kBelowLastLine,
              true);
    TWStackViewItem::Event_collapsedChanged(collapsedNow);
}

void ncdCertificateRow::Event_Resized()
{
    updateCertInfoLayout();
    TWStackViewItem::Event_Resized();
}

void ncdCertificateRow::Event_Resizing()
{
    // Measures nothing: only the labels' current widths are read.
    if (!collapsed())
        placeDetailLine(rawGap());
    TWStackViewItem::Event_Resizing();
}
