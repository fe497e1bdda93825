# A build from scratch (CI, a new machine) spends much of its time reading the same
# headers again for each source file of a library. With QUORVENDALE_UNITY each library
# compiles its files in batches, a few files to one compiler run; CI turns it on. It
# stays off for everyday work: a change to one file then recompiles only that file, and
# the shared compiler cache keeps hitting across work trees. Programs and tests of a
# single file gain nothing from it and are left alone.
option(QUORVENDALE_UNITY "Compile each library's source files in batches (unity build)" OFF)
set(QUORVENDALE_UNITY_BATCH 8 CACHE STRING "Source files per batch of the unity build")

function(quorvendale_unity target)
    if(QUORVENDALE_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORVENDALE_UNITY_BATCH})
    endif()
endfunction()
