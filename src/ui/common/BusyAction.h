#pragma once

#include "core/state/RunDetached.h"

#include <QPointer>

namespace kestrine {

// Starts a view model's flow from a user event, one at a time: the model is busy until the flow
// ends (or fails, which is logged as `what`), and a flow asked for meanwhile is ignored, so a held
// key never acts on the state the previous one is changing. `make(model)` returns the task.
template <class Model, class Make> void runWhileNotBusy(Model *model, const Logger &logger, QString what, Make make)
{
    if (model->busy())
        return;
    model->setBusy(true);
    runDetached(logger, std::move(what), [self = QPointer<Model>(model), make]() -> QCoro::Task<> {
        try {
            co_await make(self.data());
        } catch (...) {
            if (self)
                self->setBusy(false);
            throw;
        }
        if (self)
            self->setBusy(false);
    });
}

} // namespace kestrine
