# Sourced by the test commands: puts the tests' temporary folder in memory when there is
# room. Each test copies the installation's databases (some 20 MB) and throws them away a
# few seconds later, by the thousand in a run: on a disk that is tens of gigabytes
# written, and the time the kernel spends writing them back. A folder of this run under
# /dev/shm, removed at the end; KV_TEST_ON_DISK=1 keeps the caller's TMPDIR.
kv_test_scratch_done() { :; }
if [ -z "${KV_TEST_ON_DISK:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  # Room for the templates and the copies of a test per core, with a wide margin.
  kv_shm_free_kb=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }' || true)
  if [ "${kv_shm_free_kb:-0}" -ge $((4 * 1024 * 1024)) ] &&
     kv_scratch=$(mktemp -d /dev/shm/kv-tests.XXXXXX); then
    export TMPDIR=$kv_scratch
    # The engine's sort files (an index over a big table: hundreds of MB) too.
    export FIREBIRD_TMP=$kv_scratch
    kv_test_scratch_done() { rm -rf "$kv_scratch"; }
    echo "Temporary files of the tests: $kv_scratch (in memory; KV_TEST_ON_DISK=1 for the disk)"
  fi
fi
