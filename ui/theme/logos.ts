/**
 * The two logos as image attributes for the heights the interface draws them
 * at. `src` names the full-size file; `srcSet` offers files of exactly 1x
 * and 2x that height (made by assets/make-logos.sh), which the web view takes
 * instead, so it decodes a few kilobytes rather than a picture of several
 * megabytes scaled down. `width` and `height` hold the box before the file
 * is in.
 */
export type LogoImage = { src: string; srcSet: string; width: number; height: number };

const LOGOS = {
  compact: { file: "/logo-compact", width: 1181, height: 1181 },
  full: { file: "/logo-full", width: 5000, height: 2664 },
} as const;

/** Heights in CSS pixels for which sized files exist: the header's 2rem and the cards' 6rem. */
export type LogoHeight = 32 | 96;

export function logoImage(logo: keyof typeof LOGOS, height: LogoHeight): LogoImage {
  const { file, width, height: fullHeight } = LOGOS[logo];
  return {
    src: `${file}.png`,
    srcSet: `${file}-${height}.png 1x, ${file}-${height * 2}.png 2x`,
    width: Math.round((width * height) / fullHeight),
    height,
  };
}
