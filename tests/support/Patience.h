#pragma once
// How long a test waits for what it expects before it calls it lost. Only a
// hang should reach it: it leaves room for a sanitizer build on a slow,
// shared machine, where a whole firmware run can take two minutes.
inline constexpr int kPatienceMs = 120000;
