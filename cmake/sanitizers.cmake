# The one list of sanitizer flags: AddressSanitizer and UndefinedBehaviorSanitizer, the first
# report ending the program, so that a test or a fuzz input that reaches undefined behaviour
# fails. TASVEK_SANITIZE builds every target with them; the fuzz targets always are.
set(TASVEK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
if(TASVEK_SANITIZE OR TASVEK_FUZZ)
  add_compile_options(${TASVEK_SANITIZER_FLAGS} -g)
  add_link_options(${TASVEK_SANITIZER_FLAGS})
endif()
