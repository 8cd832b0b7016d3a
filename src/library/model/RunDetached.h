#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

namespace marovelle {

// Runs `work` on the shared thread pool; the future carries its result.
template <class F>
auto runDetached(F work) -> QFuture<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

}  // namespace marovelle
