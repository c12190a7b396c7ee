# The start of a command-line test run as "<test> <milvex> <source dir>":
# the program ($milvex) and the source folder ($src), both as full paths so
# that they hold after the change of folder, and a scratch folder
# ($work, the current folder from now on) holding a copy of the samples,
# removed when the test ends.
cli_test_begin() {
  milvex=$(realpath "$1")
  src=$(realpath "$2")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$src"/samples/* "$work"/
  cd "$work" || exit 1
}
