# A build from scratch (CI, a new machine) spends most of its time reading the same
# headers again for each source file. With QUORVENDALE_UNITY each target compiles its
# files in batches, a few files to one compiler run, which CI turns on. It stays off
# for everyday work: a change to one file then recompiles only that file, and the
# shared compiler cache keeps hitting across work trees.
option(QUORVENDALE_UNITY "Compile each target's source files in batches (unity build)" OFF)
set(QUORVENDALE_UNITY_BATCH 8 CACHE STRING "Source files per batch of the unity build")

if(QUORVENDALE_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QUORVENDALE_UNITY_BATCH})
endif()
