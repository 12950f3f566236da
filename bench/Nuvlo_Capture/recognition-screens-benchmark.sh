#!/usr/bin/env bash
# Reads generated screens in 21 languages with our recogniser and with one Tesseract engine told
# each screen's languages (bench_RecognitionScreensBenchmark.cpp says what is measured and how).
#   bash bench/Nuvlo_Capture/recognition-screens-benchmark.sh [--full] [--seed=N] [--languages=pl,ko] [...]  (--help: its options)
# Quick by default (one window a language, a few scaled and mixed ones: some minutes on a quiet
# machine); --full draws every layout for every language, each language again at 1.5 and 2, and
# every mix of scripts. Any other option is the benchmark's own.
#
# What the screens and the peer need is installed here when missing, never listed among the
# project's packages: the Hunspell dictionaries the text comes from, the fonts each script is
# drawn in, and the peer's language data (which our side then finds installed too).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"

for argument in "$@"; do
    if [[ "$argument" == --help || "$argument" == -h ]]; then
        cmake --build build --target bench_RecognitionScreensBenchmark >/dev/null
        exec build/bench/bench_RecognitionScreensBenchmark --help
    fi
done

needed=(
    hunspell-en-us hunspell-de-de hunspell-fr hunspell-es hunspell-pt-br hunspell-it hunspell-pl hunspell-cs
    hunspell-tr hunspell-vi hunspell-ru hunspell-uk hunspell-el hunspell-ar hunspell-he hunspell-hi hunspell-ko
    hunspell-th iso-codes
    fonts-noto-core fonts-noto-cjk fonts-noto-mono fonts-dejavu-core fonts-liberation2 fonts-thai-tlwg fonts-lohit-deva
    fonts-wqy-zenhei fonts-nanum fonts-ipafont-gothic fonts-freefont-ttf
    tesseract-ocr-eng tesseract-ocr-osd tesseract-ocr-deu tesseract-ocr-fra tesseract-ocr-spa tesseract-ocr-por
    tesseract-ocr-ita tesseract-ocr-pol tesseract-ocr-ces tesseract-ocr-tur tesseract-ocr-vie tesseract-ocr-rus
    tesseract-ocr-ukr tesseract-ocr-ell tesseract-ocr-ara tesseract-ocr-heb tesseract-ocr-hin tesseract-ocr-chi-sim
    tesseract-ocr-chi-tra tesseract-ocr-jpn tesseract-ocr-kor tesseract-ocr-tha
)
missing=()
for package in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing what the benchmark needs: ${missing[*]}" >&2
    apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake --build build --target bench_RecognitionScreensBenchmark bench_RecognitionScreensPeer text-recognition >/dev/null
echo "uptime: $(uptime)"
build/bench/bench_RecognitionScreensBenchmark "$@"
echo "uptime: $(uptime)"
