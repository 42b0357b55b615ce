// NSNull: the one object that stands for "no value" inside containers.
#pragma once

#include "platform/foundation/Object.h"

namespace kx::ns {

class Null : public Object {
public:
    static Ref<Null> null();
    QString description() const override { return QStringLiteral("<null>"); }

private:
    Null() : Object(Class::NSNull()) {}
};

} // namespace kx::ns
