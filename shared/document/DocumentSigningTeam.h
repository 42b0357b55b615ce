// A developer team as the document keeps it: its name and team identifier,
// stored in the code-signing section as compact JSON text. The keychain
// layer's team implements it and fills its certificate roles in update().
#pragma once

#include <QString>

class DocumentSigningTeam {
public:
    virtual ~DocumentSigningTeam() = default;

    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual QString ID() const = 0;
    virtual void setID(const QString& ID) = 0;
    // {"name":…,"ID":…}, compact.
    virtual QString toString() const = 0;
    // Files the keychain's code-signing certificates of this team into its roles.
    virtual void update() = 0;
};
