// Motion history at the stabilised input's size: texels where at least three of their
// nine neighbours changed since the last frame, with a soft trail that fades. The history
// is one channel; its taps lie on texel centres, so they are fetched unfiltered.
uniform sampler2D changedTex;  // 1 where a texel of the stabilised input changed enough
uniform sampler2D histTex;
uniform vec2 texel;
uniform float decay;
uniform float warm;

void main()
{
	// The nine texels around this one (edge texels repeat outside the picture) from four
	// 2 x 2 gathers at the corners of this texel. A gather lists its texels as left top,
	// right top, right bottom, left bottom.
	vec2 h = 0.5 * texel;
	vec4 belowLeft = textureGather( changedTex, uv + vec2( -h.x, -h.y ) );
	vec4 aboveRight = textureGather( changedTex, uv + vec2( h.x, h.y ) );
	vec4 belowRight = textureGather( changedTex, uv + vec2( h.x, -h.y ) );
	vec4 aboveLeft = textureGather( changedTex, uv + vec2( -h.x, h.y ) );
	float n = dot( belowLeft, vec4( 1.0 ) ) + aboveRight.x + aboveRight.y + aboveRight.z
	        + belowRight.z + aboveLeft.x;
	float raw = smoothstep( 2.5, 5.0, n ) * warm;

	ivec2 at = ivec2( gl_FragCoord.xy ), last = textureSize( histTex, 0 ) - 1;
	float hb = 0.5 * texelFetch( histTex, at, 0 ).r
	         + 0.125 * ( texelFetch( histTex, min( at + ivec2( 2, 0 ), last ), 0 ).r
	                   + texelFetch( histTex, max( at - ivec2( 2, 0 ), 0 ), 0 ).r
	                   + texelFetch( histTex, min( at + ivec2( 0, 2 ), last ), 0 ).r
	                   + texelFetch( histTex, max( at - ivec2( 0, 2 ), 0 ), 0 ).r );
	fragColor = vec4( max( raw, hb * decay ), 0.0, 0.0, 1.0 );
}
