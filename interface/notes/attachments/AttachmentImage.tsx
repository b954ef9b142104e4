import { Image } from 'lucide-react';
import { useEffect, useState } from 'react';
import { FONTS } from '../../foundation/fonts';
import { t } from '../../foundation/text';
import { useTheme } from '../../foundation/theme';
import { openableAddress } from '../editor/linkAddress';
import { attachmentSource } from './attachmentSource';

type Shown = { state: 'waiting' } | { state: 'failed' } | { state: 'ready'; uri: string };

interface Props {
  src: string;
  alt: string;
}

/**
 * An image line of a note: the image itself when it can be drawn, else a frame that opens it in
 * the system browser. Pressing either opens the image there.
 */
export function AttachmentImage({ src, alt }: Props) {
  const palette = useTheme();
  const [shown, setShown] = useState<{ src: string; view: Shown }>({
    src,
    view: { state: 'waiting' },
  });
  const [ratio, setRatio] = useState<number | null>(null);
  const view: Shown = shown.src === src ? shown.view : { state: 'waiting' };

  useEffect(() => {
    let current = true;
    attachmentSource(src).then(
      ({ uri }) => current && setShown({ src, view: { state: 'ready', uri } }),
      () => current && setShown({ src, view: { state: 'failed' } }),
    );
    return () => {
      current = false;
    };
  }, [src]);

  const address = openableAddress(src);
  const label = alt || t('attachment.image');
  const link = {
    href: address ?? undefined,
    target: '_blank',
    rel: 'noopener noreferrer',
    role: 'button',
    'aria-label': label,
    'aria-disabled': address ? undefined : true,
    onClick: (event: React.MouseEvent) => {
      event.stopPropagation();
      if (!address) event.preventDefault();
    },
  } as const;

  if (view.state === 'ready') {
    return (
      <a {...link} style={{ display: 'block', cursor: address ? 'pointer' : 'default' }}>
        <img
          src={view.uri}
          alt={label}
          onLoad={(event) => {
            const { naturalWidth, naturalHeight } = event.currentTarget;
            if (naturalHeight > 0) setRatio(naturalWidth / naturalHeight);
          }}
          onError={() => setShown({ src, view: { state: 'failed' } })}
          style={{
            display: 'block',
            width: '100%',
            aspectRatio: String(ratio ?? 4 / 3),
            objectFit: 'contain',
            borderRadius: 10,
            background: palette.field,
          }}
        />
      </a>
    );
  }
  return (
    <a
      {...link}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        padding: '10px 12px',
        border: `1px solid ${palette.rule}`,
        borderRadius: 10,
        color: palette.subtle,
        fontFamily: FONTS.mono,
        fontSize: 12,
        textDecoration: 'none',
        cursor: address ? 'pointer' : 'default',
      }}
    >
      <Image size={18} aria-hidden />
      <span>{`${label} — ${t(view.state === 'failed' ? 'attachment.openInOutline' : 'attachment.loading')}`}</span>
    </a>
  );
}
