"""Shared pieces of Corvina's test harness: the private X server and what a user does with a
window there, and the processes the harness starts. The end-to-end suites, the reliability suite,
the bench and scripts/run import it with tests/harness on PYTHONPATH; nothing here reads a
variable that only the test runner sets."""
