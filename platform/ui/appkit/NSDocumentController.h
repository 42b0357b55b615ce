// NSDocumentController: the one shared controller. It keeps the recent
// documents' URLs (most recent first, at most maximumRecentDocumentCount);
// where they are stored between runs is set by the program.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QStringList>

namespace kx::ui::appkit {

class NSDocumentController : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static NSDocumentController* shared();

    static constexpr int kMaximumRecentDocumentCount = 10;

    // Paths of the recent documents, most recent first.
    QStringList recentDocumentPaths() const { return m_recent; }
    void noteNewRecentDocumentPath(const QString& path);
    void clearRecentDocuments() { m_recent.clear(); }
    void setRecentDocumentPaths(const QStringList& paths);

private:
    NSDocumentController();
    QStringList m_recent;
};

void installDocumentControllerMessages();

} // namespace kx::ui::appkit
