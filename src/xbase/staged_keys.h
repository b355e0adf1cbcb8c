// The keys of a bulk append's records, gathered while the records are staged: each record as
// it is staged, the tags' keys of it computed on worker threads a batch of records at a time
// while the caller goes on converting and writing the next ones. Each worker keeps the keys of
// its own tags, taking the batches in record order, so that the keys need no joining.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/table.h"
#include "xbase/tag_keys.h"

namespace vx::xbase {

class StagedKeys {
 public:
  // One slot a tag: its compiled keys (moved in; none for a tag whose keys are not gathered)
  // and the width of its keys. With up to `threads` workers (no more than one a tag) and keys
  // that read nothing but the record, the keys are computed on them; else on the calling
  // thread as each record comes.
  StagedKeys(std::vector<std::optional<TagKeys>> keys, const std::vector<size_t>& widths, unsigned threads);
  ~StagedKeys();
  StagedKeys(const StagedKeys&) = delete;
  StagedKeys& operator=(const StagedKeys&) = delete;

  size_t tags() const { return keys_.size(); }
  // The record's keys join the tags' (a copy of the record is taken).
  void add(const Record& record);
  // Every key added, each tag's in record order (unsorted). The gathering is over.
  std::vector<FixedKeys> take();

 private:
  struct Batch {
    std::vector<Record> records;
    size_t left = 0;  // workers not yet done with it
  };

  void addKeys(size_t tag, const Record& record, FixedKeys& to) const;
  void dispatch();  // hands the open batch to the workers
  void work(size_t worker);
  void dropDone();  // holding lock_
  void stop();

  static constexpr size_t kBatch = 1024;

  std::vector<std::optional<TagKeys>> keys_;
  std::vector<uint8_t> fill_;
  std::vector<FixedKeys> out_;              // tag k is written by worker owner_[k] alone
  std::vector<std::vector<size_t>> owned_;  // a worker's tags
  size_t inFlight_ = 0;                     // batches held at most
  std::unique_ptr<Batch> open_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> pending_;  // oldest first
  uint64_t firstSeq_ = 0;                       // the number of pending_.front()
  uint64_t nextSeq_ = 0;                        // the number the next batch takes
  bool done_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace vx::xbase
