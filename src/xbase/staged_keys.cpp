#include "xbase/staged_keys.h"

#include <algorithm>
#include <utility>

namespace vx::xbase {

StagedKeys::StagedKeys(std::vector<std::optional<TagKeys>> keys, const std::vector<size_t>& widths,
                       unsigned threads)
    : keys_(std::move(keys)), fill_(keys_.size()), out_(keys_.size()) {
  bool recordOnly = true;
  size_t live = 0;
  for (size_t k = 0; k < keys_.size(); ++k) {
    out_[k].width = widths[k];
    if (!keys_[k]) continue;
    ++live;
    fill_[k] = keys_[k]->def().keyType == 'C' ? ' ' : 0;
    // A memo is read through the table's file, which one thread at a time may use.
    if (!keys_[k]->readsOnlyRecord()) recordOnly = false;
  }
  threaded_ = threads > 0 && live > 0 && recordOnly;
  threads_ = threads;
  // Enough batches that every worker finds a task while the caller stages the next batch.
  inFlight_ = 2 + (threads + live - 1) / std::max<size_t>(live, 1);
}

StagedKeys::~StagedKeys() { stop(); }

void StagedKeys::addKeys(size_t tag, const Record& record, FixedKeys& to) const {
  const TagKeys& tk = *keys_[tag];
  if (tk.includes(record)) to.add(tk.key(record), record.recno(), fill_[tag]);
}

void StagedKeys::add(const Record& record) {
  if (!threaded_) {
    for (size_t k = 0; k < keys_.size(); ++k)
      if (keys_[k]) addKeys(k, record, out_[k]);
    return;
  }
  if (!open_) {
    open_ = std::make_unique<Batch>();
    open_->records.reserve(kBatch);
  }
  open_->records.push_back(record);
  if (open_->records.size() == kBatch) dispatch();
}

void StagedKeys::dispatch() {
  std::unique_ptr<Batch> batch = std::move(open_);
  batch->keys.resize(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) {
    batch->keys[k].width = out_[k].width;
    if (keys_[k]) ++batch->left;
  }
  std::unique_lock<std::mutex> hold(lock_);
  if (workers_.empty())
    for (unsigned w = 0; w < threads_; ++w) workers_.emplace_back([this] { work(); });
  joinDone(hold);
  changed_.wait(hold, [&] { return pending_.size() < inFlight_ || pending_.front()->left == 0; });
  joinDone(hold);
  for (size_t k = 0; k < keys_.size(); ++k)
    if (keys_[k]) tasks_.emplace_back(batch.get(), k);
  pending_.push_back(std::move(batch));
  hold.unlock();
  changed_.notify_all();
}

void StagedKeys::work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [&] { return !tasks_.empty() || done_; });
    if (tasks_.empty()) return;
    auto [batch, k] = tasks_.front();
    tasks_.pop_front();
    const bool skip = failure_ != nullptr;  // after an error the rest is not worth doing
    hold.unlock();
    try {
      if (!skip)
        for (const Record& rec : batch->records) addKeys(k, rec, batch->keys[k]);
    } catch (...) {
      std::lock_guard<std::mutex> failed(lock_);
      if (!failure_) failure_ = std::current_exception();
    }
    hold.lock();
    --batch->left;
    changed_.notify_all();
  }
}

void StagedKeys::joinDone(std::unique_lock<std::mutex>& hold) {
  while (!pending_.empty() && pending_.front()->left == 0) {
    std::unique_ptr<Batch> batch = std::move(pending_.front());
    pending_.pop_front();
    hold.unlock();
    // Kept as they are until take(), which joins each tag's pieces at their final size.
    batch->records = std::vector<Record>();
    joined_.push_back(std::move(batch->keys));
    batch.reset();
    hold.lock();
  }
}

std::vector<FixedKeys> StagedKeys::take() {
  if (threaded_) {
    if (open_ && !open_->records.empty()) dispatch();
    open_.reset();
    std::unique_lock<std::mutex> hold(lock_);
    while (!pending_.empty()) {
      changed_.wait(hold, [&] { return pending_.front()->left == 0; });
      joinDone(hold);
    }
    hold.unlock();
    stop();
    if (failure_) std::rethrow_exception(failure_);
    for (size_t k = 0; k < keys_.size(); ++k) {
      size_t keys = 0;
      for (const std::vector<FixedKeys>& pieces : joined_) keys += pieces[k].size();
      FixedKeys& to = out_[k];
      to.bytes.reserve(keys * to.width);
      to.recs.reserve(keys);
      for (std::vector<FixedKeys>& pieces : joined_) {
        to.bytes += pieces[k].bytes;
        to.recs.insert(to.recs.end(), pieces[k].recs.begin(), pieces[k].recs.end());
        pieces[k] = FixedKeys{};
      }
    }
    joined_.clear();
  }
  return std::move(out_);
}

void StagedKeys::stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

}  // namespace vx::xbase
