# SPDX-License-Identifier: Apache-2.0
# Discovered GoogleTest cases that take seconds rather than milliseconds, labelled slow so that the
# quick loop (ctest --preset quick) leaves them out. ctest includes this file after the discovered
# tests of this directory; a name that no longer exists is ignored here, so keep the list to what a
# timed run (ctest --preset host, then the slowest of its lines) shows.
set_tests_properties(Tool.LongStreamsAreReadToTheirEnd PROPERTIES LABELS slow)
set_tests_properties(FilterOutput.PastFourGigabytesTheDs64GoesFirstWhereverTheStreamsJunkIs FilterPipes.APipesOutputReadsBackAsTheFileRunsAudio
                     PROPERTIES LABELS slow)
